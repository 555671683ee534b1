// The installer's exit statuses: the one table that the README, the "/?"
// box and the tests give. Interactive runs end with 0 or 1 as they always
// did; unattended runs ("/S", "/VERYSILENT", "/SILENT") use the codes that
// deployment tools know where one fits, and codes of their own for the rest.
#pragma once

constexpr int EXIT_STARTED = 0;         // interactive: the installed program runs (a remover: removed)
constexpr int EXIT_NOT_STARTED = 1;     // interactive: every other end
constexpr int EXIT_INSTALLED = 0;       // unattended: installed (a remover: removed)
constexpr int EXIT_NO_PLAYER = 2;       // unattended: a module, and the player is not installed
constexpr int EXIT_NOT_FOR_USER = 3;    // a module asked for with /CURRENTUSER: modules are for everyone
constexpr int EXIT_NAME_UNUSABLE = 4;   // unattended: the name cannot be used on this computer
constexpr int EXIT_DECLINED = 1602;     // unattended: the elevation prompt was declined, or the progress's Cancel
constexpr int EXIT_WRITE_FAILED = 1603; // unattended: a file could not be written, read or removed
constexpr int EXIT_ANOTHER_RUN = 1618;  // unattended: another run for the same file is under way
constexpr int EXIT_DAMAGED = 1620;      // unattended: the package is damaged

// The "/?" box: the switches, then the table, as the user reads them.
inline constexpr char SWITCHES_HELP[] =
    "Switches, in any letter case:\n"
    "/S, /VERYSILENT: no window, nothing started\n"
    "/SILENT: the same, but progress shows\n"
    "/ALLUSERS: for everyone\n"
    "/CURRENTUSER: for you only (not a module)\n"
    "/?: this box\n\n"
    "Exit statuses:\n"
    "0\tstarted, installed or removed\n"
    "1\tnot started (with the dialog)\n"
    "2\tthe player is not installed\n"
    "3\ta module is for everyone, not one user\n"
    "4\tthe name cannot be used here\n"
    "1602\tadministrator rights declined, or Cancel\n"
    "1603\ta file could not be written, read or removed\n"
    "1618\tanother run for this file is under way\n"
    "1620\tthe package is damaged";
