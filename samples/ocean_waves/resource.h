// Resource ids of Ocean Waves, shared by the resource script and the code.
#pragma once

// Windows shows string 1 of a screen saver as its name in the list.
#define IDS_DESCRIPTION 1
// scrnsave.h's ID_APP: the saver's icon.
#define IDI_OCEAN_WAVES 100
