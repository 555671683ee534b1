/* The installer's layout: code, initialised data where there is any, one
   section of constants that also holds the import tables, then the
   zero-filled data, the resources and the relocations. Each section is padded
   to the file alignment (512 bytes), so every section fewer is up to 511
   bytes less; the import tables need no section of their own. The loader
   writes the import address table while it binds the imports, and makes it
   writable for that while it lies in a read-only section; once bound it
   stays read-only. The linker gives the sections their flags by name:
   .rdata is read-only, .rsrc writable, and cmake/pe-post-link.sh clears
   the write bit of .rsrc. */
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + (__section_alignment__ < 0x1000 ? . : __section_alignment__) :
  {
    *(.text)
    *(SORT(.text$*))
    *(.text.*)
    /* Nothing runs static constructors or destructors without the C
       run-time: they are refused below, not silently left out. */
    __constructors_start = .;
    KEEP (*(.ctors)) KEEP (*(.ctor)) KEEP (*(SORT_BY_NAME(.ctors.*)))
    KEEP (*(.dtors)) KEEP (*(.dtor)) KEEP (*(SORT_BY_NAME(.dtors.*)))
    __constructors_end = .;
  }
  ASSERT(__constructors_start == __constructors_end,
         "installer.exe has static constructors or destructors, which nothing would run")

  .data BLOCK(__section_alignment__) :
  {
    *(.data)
    *(SORT(.data$*))
  }

  .rdata BLOCK(__section_alignment__) :
  {
    *(.rdata)
    *(SORT(.rdata$*))
    /* The import tables, in the order the loader reads them. The linker
       sorts the .idata pieces of each import library so that every DLL's
       address list runs from its head to its terminator.
       The linker fills in the import directory and the import address
       table's directory entry from symbols named after the pieces, where
       they are defined (without them it looks for a section named .idata,
       which there is not): the directory runs from ".idata$2" to ".idata$4",
       the address table from ".idata$5" to ".idata$6". It takes their
       addresses as they are, as relative addresses, so each is defined
       less the image base (a link that keeps its symbols says it strips
       these four, which cannot be written in a symbol table: the
       directory entries are filled in by then). */
    . = ALIGN(8);
    ".idata$2" = . - __image_base__;
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    /* The empty descriptor that ends the import directory. */
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    /* No import lookup table (the import libraries' .idata$4 pieces are
       discarded below): each descriptor's first field is then 0, and the
       loader reads the names from the address table, which holds the same
       entries until it binds them, as it does for the images of linkers
       that never wrote one. The lookup table is only needed to bind an
       image ahead of time, which nothing does to this one: 8 bytes for
       each import less. */
    . = ALIGN(8);
    ".idata$4" = . - __image_base__;
    ".idata$5" = . - __image_base__;
    SORT(*)(.idata$5)
    ".idata$6" = . - __image_base__;
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
    /* The resources: the offsets inside their directory count from its
       first byte, which is the first of the .rsrc pieces. */
    . = ALIGN(4);
    __resources_start = .;
    KEEP (*(.rsrc))
    KEEP (*(.rsrc$*))
    __resources_end = .;
    /* The base relocations. The image holds no absolute address (code and
       constants reach everything relative to where they are), so there is
       nothing for the loader to fix: one block of the first code page whose
       two entries are both IMAGE_REL_BASED_ABSOLUTE (0), which the loader
       skips. It is there because Windows moves an image to a random base
       only when the image has a base relocation table. ld puts the base
       relocations it would write into a section named .reloc, and it
       cannot write any for locations in the section that holds them: the
       link runs with --fatal-warnings, so that an absolute address ld
       would leave unrelocated here fails the link instead. */
    . = ALIGN(4);
    __relocations_start = .;
    *(.reloc)
    LONG (ADDR(.text) - __image_base__); LONG (12); SHORT (0); SHORT (0);
    __relocations_end = .;
  }

  .bss BLOCK(__section_alignment__) :
  {
    *(.bss)
    *(COMMON)
  }

  /DISCARD/ :
  {
    *(.debug$S) *(.debug$T) *(.debug$F)
    *(.drectve)
    *(.note.GNU-stack)
    *(.gnu.lto_*)
    *(.idata$4)
  }
}
