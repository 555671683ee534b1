// What this run shows, and the one rule of an unattended run.
#include "ui/showing.h"

char nameBuffer[NAME_BUFFER_SIZE];
bool confirmed;
Audience audience;

bool shows(Shown what) {
    return what == Shown::Box ? !audience.unattended : !audience.silent;
}
