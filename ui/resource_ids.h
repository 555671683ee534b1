/* Resource ids, shared by the resource script and the dialog procedure.
   Plain macros and C comments only: windres reads this file too. */
#ifndef DIALOGS_RESOURCE_IDS_H
#define DIALOGS_RESOURCE_IDS_H

/* The static control in "INSTALL" that shows the display name. */
#define ITEM_NAME 1018
/* The copy's progress window, by number: a name would cost its text twice
   (in the program and in the resource directory). */
#define DIALOG_PROGRESS 2
/* The bar in the progress window. */
#define ITEM_PROGRESS_BAR 1019
/* Static controls that nobody addresses. */
#define ITEM_UNUSED (-1)

/* Icon group 115: the program file's only icon, shown in both dialogs. */
#define ICON_INSTALLER 115

/* Atoms of the system's button and static window classes: what rc.exe
   stores for the class names "Button" and "Static" (windres would store the
   names as text). */
#define CLASS_BUTTON 0x0080
#define CLASS_STATIC 0x0082

#endif
