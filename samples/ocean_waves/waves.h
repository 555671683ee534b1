// Ocean Waves' picture: a moonlit night sea of moving sine waves, drawn with
// GDI at any size, from the full virtual screen down to the small preview.
#pragma once

#include <windows.h>

#include "back_buffer.h"

struct OceanScene {
    BackBuffer sky;   // the night-sky gradient, drawn once per size
    BackBuffer frame; // the frame being drawn: sky, stars, moon, waves
};

// Makes the scene's buffers for a window of the given size (replacing any
// old ones) and paints its sky. Returns false if GDI cannot make them; the
// scene is empty then, and drawScene and showScene show black.
bool prepareScene(OceanScene &scene, HDC windowDc, int width, int height);

// Draws the frame for the given time since the saver started.
void drawScene(OceanScene &scene, DWORD elapsedMs);

// Copies the last frame drawn to target.
void showScene(const OceanScene &scene, HDC target, const RECT &area);

void releaseScene(OceanScene &scene);
