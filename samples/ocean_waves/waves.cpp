// Ocean Waves' picture: a night-sky gradient with twinkling stars, a moon
// drifting slowly to and fro, and layers of sine waves rolling towards the
// viewer, far ones small and pale, near ones tall and dark, with moonlight
// glinting on their crests. Every size is a share of the window's, so the
// preview shows the same picture as the full screen.
#include "waves.h"

#include <cmath>

namespace {

const double PI = 3.14159265358979323846;
const double HORIZON = 0.56; // share of the height above the sea
const int WAVE_LAYERS = 7;
const int MAX_WAVE_POINTS = 640; // a point every few pixels across any screen

struct Color {
    double red, green, blue;
};

const Color SKY_TOP = {2, 3, 14};
const Color SKY_HORIZON = {24, 46, 94};
const Color SEA_FAR = {20, 52, 106};
const Color SEA_NEAR = {2, 13, 42};
const Color MOON_LIGHT = {246, 242, 222};
const Color MOON_SHADE = {206, 204, 190};
const Color STAR_LIGHT = {228, 234, 255};
const Color FOAM = {150, 192, 238};
const Color GLOW = {150, 166, 210}; // moonlight in the haze, added to what is there

double clamp01(double value) {
    return value < 0 ? 0 : (value > 1 ? 1 : value);
}

Color mix(Color from, Color to, double amount) {
    const double t = clamp01(amount);
    return {from.red + (to.red - from.red) * t, from.green + (to.green - from.green) * t,
            from.blue + (to.blue - from.blue) * t};
}

COLORREF colorRef(Color color) {
    return RGB(static_cast<BYTE>(color.red + 0.5), static_cast<BYTE>(color.green + 0.5),
               static_cast<BYTE>(color.blue + 0.5));
}

// Adds amount (0 to 1) of light to one 0x00RRGGBB pixel.
void addLight(DWORD &pixel, Color light, double amount) {
    const auto channel = [&](int shift, double add) {
        const int value = static_cast<int>((pixel >> shift) & 0xFF) + static_cast<int>(add * amount);
        return static_cast<DWORD>(value > 255 ? 255 : value) << shift;
    };
    pixel = channel(16, light.red) | channel(8, light.green) | channel(0, light.blue);
}

int horizonY(int height) {
    return static_cast<int>(height * HORIZON);
}

Color skyColor(double y, int height) {
    const int horizon = horizonY(height);
    if (horizon <= 0 || y >= horizon)
        return SEA_FAR;
    const double t = y < 0 ? 0 : y / horizon;
    return mix(SKY_TOP, SKY_HORIZON, t * t);
}

// A fixed pseudo-random number in [0, 1) for (index, salt), so that every
// frame has the same stars and glints, only at other moments of their cycles.
double noise(unsigned index, unsigned salt) {
    unsigned x = index * 0x9E3779B1u ^ (salt + 1) * 0x85EBCA77u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    x *= 0x297A2D39u;
    x ^= x >> 15;
    return (x & 0xFFFFFFu) / 16777216.0;
}

// A sine that runs between 0 and 1.
double pulse(double seconds, double rate, double phase) {
    return 0.5 + 0.5 * std::sin(seconds * rate + phase * 2 * PI);
}

void fillEllipse(HDC dc, double x, double y, double radius, Color color) {
    SetDCBrushColor(dc, colorRef(color));
    Ellipse(dc, static_cast<int>(x - radius), static_cast<int>(y - radius), static_cast<int>(x + radius) + 1,
            static_cast<int>(y + radius) + 1);
}

void drawLine(HDC dc, int x1, int x2, int y, Color color) {
    SetDCPenColor(dc, colorRef(color));
    MoveToEx(dc, x1, y, nullptr);
    LineTo(dc, x2, y);
}

void paintSky(const BackBuffer &sky) {
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
    for (int y = 0; y < sky.height; ++y) {
        SetDCBrushColor(sky.dc, colorRef(skyColor(y, sky.height)));
        const RECT row = {0, y, sky.width, y + 1};
        FillRect(sky.dc, &row, brush);
    }
}

struct Moon {
    double x, y, radius;
};

// Drifts across the upper sky and back once every four minutes.
Moon moonAt(int width, int height, double seconds) {
    const double swing = std::sin(seconds * 2 * PI / 240);
    const double rise = std::cos(seconds * 2 * PI / 240);
    const double radius = height * 0.055 < 2 ? 2 : height * 0.055;
    return {width * (0.62 + 0.2 * swing), horizonY(height) * (0.34 + 0.05 * rise), radius};
}

// A soft glow round the moon, fading smoothly into the sky: drawn into the
// pixels, since GDI has only hard-edged shapes.
void addMoonGlow(const BackBuffer &frame, const Moon &moon) {
    const double reach = moon.radius * 3.4;
    const int top = static_cast<int>(moon.y - reach), bottom = static_cast<int>(moon.y + reach) + 1;
    const int left = static_cast<int>(moon.x - reach), right = static_cast<int>(moon.x + reach) + 1;
    GdiFlush(); // GDI may still be drawing into the pixels
    for (int y = top < 0 ? 0 : top; y < bottom && y < frame.height; ++y) {
        DWORD *row = frame.pixels + static_cast<size_t>(y) * frame.width;
        const double dy = (y - moon.y) / reach;
        for (int x = left < 0 ? 0 : left; x < right && x < frame.width; ++x) {
            const double dx = (x - moon.x) / reach;
            const double fall = 1 - (dx * dx + dy * dy);
            if (fall > 0)
                addLight(row[x], GLOW, 0.5 * fall * fall * fall * fall);
        }
    }
}

void drawMoon(const BackBuffer &frame, const Moon &moon) {
    addMoonGlow(frame, moon);
    fillEllipse(frame.dc, moon.x, moon.y, moon.radius, MOON_LIGHT);
    if (moon.radius < 8)
        return; // craters would be single pixels in the preview
    fillEllipse(frame.dc, moon.x - moon.radius * 0.35, moon.y - moon.radius * 0.2, moon.radius * 0.22, MOON_SHADE);
    fillEllipse(frame.dc, moon.x + moon.radius * 0.3, moon.y + moon.radius * 0.32, moon.radius * 0.15, MOON_SHADE);
    fillEllipse(frame.dc, moon.x + moon.radius * 0.18, moon.y - moon.radius * 0.45, moon.radius * 0.09, MOON_SHADE);
}

void drawStars(const BackBuffer &frame, const Moon &moon, double seconds) {
    const int horizon = horizonY(frame.height);
    int count = frame.width * horizon / 3000;
    count = count < 12 ? 12 : (count > 600 ? 600 : count);
    for (int star = 0; star < count; ++star) {
        const double x = noise(star, 1) * frame.width;
        // Denser high up, thinning out towards the hazy horizon.
        const double y = std::pow(noise(star, 2), 1.4) * horizon * 0.94;
        const double dx = x - moon.x, dy = y - moon.y;
        if (dx * dx + dy * dy < moon.radius * moon.radius * 4)
            continue; // lost in the moon's glow
        const double twinkle = 0.45 + 0.55 * pulse(seconds, 0.7 + 2.8 * noise(star, 3), noise(star, 4));
        const Color color = mix(skyColor(y, frame.height), STAR_LIGHT, twinkle * (0.35 + 0.65 * noise(star, 5)));
        const COLORREF pixel = colorRef(color);
        const int px = static_cast<int>(x), py = static_cast<int>(y);
        SetPixelV(frame.dc, px, py, pixel);
        if (noise(star, 6) > 0.92 && frame.height > 200) {
            // A few bright ones, as a small cross.
            SetPixelV(frame.dc, px + 1, py, pixel);
            SetPixelV(frame.dc, px - 1, py, pixel);
            SetPixelV(frame.dc, px, py + 1, pixel);
            SetPixelV(frame.dc, px, py - 1, pixel);
        }
    }
}

struct WaveLayer {
    int index;
    double depth; // from near 0 at the horizon to near 1 at the bottom edge
    double base, amplitude, waveNumber, speed, phase;
    Color face, fill, crest; // just below the crest, further down, the crest line
};

WaveLayer waveLayer(int index, int height) {
    WaveLayer layer;
    layer.index = index;
    layer.depth = (index + 1.0) / (WAVE_LAYERS + 0.6);
    const double d = layer.depth;
    const int horizon = horizonY(height);
    layer.base = horizon + (height - horizon) * (0.25 * d + 0.75 * d * d);
    layer.amplitude = height * (0.003 + 0.028 * d);
    layer.waveNumber = 2 * PI / (height * (0.07 + 0.42 * d)); // near waves are longer
    layer.speed = 0.5 + 1.0 * d;
    layer.phase = index * 1.7;
    layer.fill = mix(SEA_FAR, SEA_NEAR, d);
    layer.face = mix(layer.fill, FOAM, 0.1 + 0.1 * d);
    layer.crest = mix(layer.fill, FOAM, 0.3 + 0.2 * d);
    return layer;
}

// The layer's surface at x: a main wave, a smaller choppy one running the
// other way, and a slow swell.
double waveSurface(const WaveLayer &layer, double x, double seconds) {
    const double k = layer.waveNumber, w = layer.speed, p = layer.phase;
    const double main = std::sin(k * x - w * seconds + p);
    const double chop = std::sin(2.3 * k * x + 1.3 * w * seconds + 2.1 * p);
    const double swell = std::sin(0.37 * k * x - 0.45 * w * seconds);
    return layer.base - layer.amplitude * (0.6 * main + 0.25 * chop + 0.4 * swell);
}

// Moonlight on the water: short bright strokes that wander about below the
// moon, widening towards the viewer, each flaring up and fading in turn.
void drawGlints(const BackBuffer &frame, const WaveLayer &layer, const Moon &moon, double seconds) {
    const int glints = 3 + layer.index;
    for (int glint = 0; glint < glints; ++glint) {
        const unsigned id = layer.index * 16 + glint;
        const double sparkle = pulse(seconds, 1.5 + 3.5 * noise(id, 9), noise(id, 10));
        if (sparkle < 0.3)
            continue;
        const double spread = moon.radius * (0.8 + 5 * layer.depth);
        const double x = moon.x + spread * std::sin(seconds * (0.2 + 0.7 * noise(id, 7)) + 2 * PI * noise(id, 8));
        const double y = waveSurface(layer, x, seconds) + layer.amplitude * 0.4 * noise(id, 11) + 1;
        const double half = moon.radius * (0.15 + 0.7 * layer.depth) * sparkle;
        const Color color = mix(layer.face, MOON_LIGHT, 0.25 + 0.5 * sparkle);
        drawLine(frame.dc, static_cast<int>(x - half), static_cast<int>(x + half) + 1, static_cast<int>(y), color);
        if (layer.depth > 0.5)
            drawLine(frame.dc, static_cast<int>(x - half * 0.7), static_cast<int>(x + half * 0.7) + 1,
                     static_cast<int>(y) + 1, color);
    }
}

// The layer's wave, filled down to the bottom edge in a few bands that
// darken away from the crest, so that each wave has a lit face.
void drawWaveLayer(const BackBuffer &frame, const WaveLayer &layer, const Moon &moon, double seconds) {
    POINT surface[MAX_WAVE_POINTS];
    POINT band[MAX_WAVE_POINTS]; // the surface moved down; two more points close it along the bottom
    const int step = frame.width / (MAX_WAVE_POINTS - 4) + 3;
    const int count = frame.width / step + 2;
    for (int i = 0; i < count; ++i)
        surface[i] = {i * step, static_cast<LONG>(waveSurface(layer, i * step, seconds))};
    band[count] = {surface[count - 1].x, frame.height + 1};
    band[count + 1] = {0, frame.height + 1};

    SelectObject(frame.dc, GetStockObject(NULL_PEN));
    const int BANDS = 4;
    for (int b = 0; b < BANDS; ++b) {
        const LONG drop = static_cast<LONG>(b * (layer.amplitude * 0.45 + 1));
        for (int i = 0; i < count; ++i)
            band[i] = {surface[i].x, surface[i].y + drop};
        SetDCBrushColor(frame.dc, colorRef(mix(layer.face, layer.fill, b / (BANDS - 1.0))));
        Polygon(frame.dc, band, count + 2);
    }

    SelectObject(frame.dc, GetStockObject(DC_PEN));
    SetDCPenColor(frame.dc, colorRef(layer.crest));
    Polyline(frame.dc, surface, count);
    drawGlints(frame, layer, moon, seconds);
    SelectObject(frame.dc, GetStockObject(NULL_PEN));
}

// The moon's path on the sea: a soft column of light below it, widening
// towards the viewer and flickering a little, over the waves.
void addMoonPath(const BackBuffer &frame, const Moon &moon, double seconds) {
    const int horizon = horizonY(frame.height);
    GdiFlush();
    for (int y = horizon; y < frame.height; ++y) {
        const double depth = (y - horizon) / static_cast<double>(frame.height - horizon);
        const double halfWidth = moon.radius * (1.2 + 4 * depth);
        const double strength = 0.16 * (1 - 0.5 * depth) * (0.8 + 0.2 * std::sin(y * 0.45 - seconds * 2.2));
        const int left = static_cast<int>(moon.x - halfWidth), right = static_cast<int>(moon.x + halfWidth) + 1;
        DWORD *row = frame.pixels + static_cast<size_t>(y) * frame.width;
        for (int x = left < 0 ? 0 : left; x < right && x < frame.width; ++x) {
            const double dx = (x - moon.x) / halfWidth;
            const double fall = 1 - dx * dx;
            if (fall > 0)
                addLight(row[x], GLOW, strength * fall * fall);
        }
    }
}

} // namespace

bool prepareScene(OceanScene &scene, HDC windowDc, int width, int height) {
    releaseScene(scene);
    if (!createBackBuffer(scene.sky, windowDc, width, height) ||
        !createBackBuffer(scene.frame, windowDc, width, height)) {
        releaseScene(scene);
        return false;
    }
    paintSky(scene.sky);
    return true;
}

void drawScene(OceanScene &scene, DWORD elapsedMs) {
    const BackBuffer &frame = scene.frame;
    if (frame.dc == nullptr)
        return;
    const double seconds = elapsedMs / 1000.0;
    BitBlt(frame.dc, 0, 0, frame.width, frame.height, scene.sky.dc, 0, 0, SRCCOPY);

    const HGDIOBJ oldPen = SelectObject(frame.dc, GetStockObject(NULL_PEN));
    const HGDIOBJ oldBrush = SelectObject(frame.dc, GetStockObject(DC_BRUSH));
    const Moon moon = moonAt(frame.width, frame.height, seconds);
    drawStars(frame, moon, seconds);
    drawMoon(frame, moon);
    for (int index = 0; index < WAVE_LAYERS; ++index)
        drawWaveLayer(frame, waveLayer(index, frame.height), moon, seconds);
    addMoonPath(frame, moon, seconds);
    SelectObject(frame.dc, oldBrush);
    SelectObject(frame.dc, oldPen);
}

void showScene(const OceanScene &scene, HDC target, const RECT &area) {
    if (scene.frame.dc == nullptr) {
        FillRect(target, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return;
    }
    BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, scene.frame.dc, area.left,
           area.top, SRCCOPY);
}

void releaseScene(OceanScene &scene) {
    releaseBackBuffer(scene.frame);
    releaseBackBuffer(scene.sky);
}
