// The access rules of the remover copy's folder in an elevated removal, as
// a constant: the self-relative security descriptor that the system would
// make of their SDDL text, so that no call (nor its import) is needed to
// have it.
#pragma once

#include <windows.h>

// An access-allowed entry of a DACL that the folder's files and folders
// inherit, for a SID of `N` sub-authorities, laid out as the system's
// records.
template <int N> struct InheritedAce {
    BYTE type;
    BYTE flags;
    WORD size;
    DWORD mask;
    BYTE sidRevision;
    BYTE subAuthorityCount;
    BYTE authority[6];
    DWORD subAuthority[N];
};

template <int N> constexpr InheritedAce<N> inheritedAce(DWORD mask, BYTE authority, const DWORD (&subAuthority)[N]) {
    InheritedAce<N> ace = {ACCESS_ALLOWED_ACE_TYPE,
                           OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                           sizeof(InheritedAce<N>),
                           mask,
                           SID_REVISION,
                           N,
                           {0, 0, 0, 0, 0, authority},
                           {}};
    for (int i = 0; i < N; ++i)
        ace.subAuthority[i] = subAuthority[i];
    return ace;
}

struct CopyFolderSecurity {
    SECURITY_DESCRIPTOR_RELATIVE header;
    ACL acl;
    InheritedAce<1> system;
    InheritedAce<2> administrators;
    InheritedAce<1> everyone;
};

// Who may change the copy's folder, and the copy in it: SYSTEM and the
// administrators; everyone else may only read and run it. Protected:
// nothing is inherited from the user's temporary folder. In SDDL:
// "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;GRGX;;;WD)".
inline constexpr CopyFolderSecurity COPY_FOLDER_SECURITY = {
    {SECURITY_DESCRIPTOR_REVISION, 0, SE_SELF_RELATIVE | SE_DACL_PROTECTED | SE_DACL_PRESENT, 0, 0, 0,
     sizeof(SECURITY_DESCRIPTOR_RELATIVE)},
    {ACL_REVISION, 0, sizeof(CopyFolderSecurity) - sizeof(SECURITY_DESCRIPTOR_RELATIVE), 3, 0},
    inheritedAce(FILE_ALL_ACCESS, 5, {SECURITY_LOCAL_SYSTEM_RID}),
    inheritedAce(FILE_ALL_ACCESS, 5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}),
    inheritedAce(GENERIC_READ | GENERIC_EXECUTE, 1, {SECURITY_WORLD_RID}),
};
