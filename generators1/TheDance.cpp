// "The Dance" (prefix "Dance_"): one dancer per channel, a filled circle. The dancers stand
// in a row across the middle of the drawing area until their channel's first note sends them
// off in one of eight compass directions (note mod 8); every idle step they travel on and
// bounce off the edges. Note-offs do not stop them; the end of a song lines them up again.
// Dancers are drawn and erased with exclusive-or.
#include "generators1/TheDance.h"

#include <cstdint>

#include "generators1/Generators1.h"
#include "imagelib/ChannelBrushes.h"
#include "imagelib/ChannelColors.h"
#include "imagelib/GeneratorExports.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/KeyTable.h"
#include "platform/draw/Gdi.h"

namespace sv {

namespace {

constexpr int kDirections = 8;

// Zero when the library is loaded: a dancer has no size until its first note.
DanceState state{};
ChannelBrushes brushes;

ChannelValues& Speed() {
    return SettingsOf(kTheDance).values[0];
}
ChannelValues& ObjectSize() {
    return SettingsOf(kTheDance).values[1];
}

void BuildSteps(int channel) {
    const int16_t s = Speed()[channel];
    const auto n = static_cast<int16_t>(-s);
    const DanceStep steps[kDirections] = {{n, n}, {n, 0}, {n, s}, {0, n},
                                          {0, s}, {s, n}, {s, 0}, {s, s}};
    for (int i = 0; i < kDirections; ++i) {
        state.steps[channel][i] = steps[i];
    }
}

// Selector 0 rebuilds every channel's steps, selector k in 1..16 channel k's only.
void BuildStepTables(int selector) {
    if (selector == 0) {
        for (int channel = 0; channel < kChannels; ++channel) {
            BuildSteps(channel);
        }
    } else if (selector >= 1 && selector <= kChannels) {
        BuildSteps(selector - 1);
    }
}

// The speed keys' action: the selected channels' steps follow their new speed.
void RebuildStepTables(uint8_t, int selector) {
    BuildStepTables(selector);
}

// Draws (or, drawn again, erases) a dancer with its own brush and size.
void DrawDancer(DcHandle dc, const Dancer& dancer) {
    SetROP2(dc, R2_XORPEN);
    SelectObject(dc, dancer.brush);
    Ellipse(dc, dancer.x, dancer.y, dancer.x + dancer.size, dancer.y + dancer.size);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

// Every dancer stands again, evenly spaced along the middle line; nothing is drawn.
void LineUp() {
    const DrawingArea& area = Area();
    const auto spacing = static_cast<int16_t>(area.width / kChannels);
    for (int i = 0; i < kChannels; ++i) {
        Dancer& dancer = state.dancers[i];
        dancer.x = static_cast<int16_t>(spacing * i + spacing / 2);
        dancer.y = static_cast<int16_t>(area.height / 2);
        dancer.dx = 0;
        dancer.dy = 0;
    }
}

// One idle move of channel `channel`'s dancer: at an edge (by its size) its step turns to
// the channel's speed away from that edge, which also starts a standing dancer.
void MoveDancer(DcHandle dc, int channel, const DrawingArea& area) {
    Dancer& dancer = state.dancers[channel];
    if (state.eraseToggle[channel] == 1 && dancer.IsMoving()) {
        DrawDancer(dc, dancer);
    }
    const int16_t speed = Speed()[channel];
    if (dancer.x >= area.width - dancer.size) {
        dancer.dx = static_cast<int16_t>(-speed);
    }
    if (dancer.x <= 0) {
        dancer.dx = speed;
    }
    if (dancer.y >= area.height - dancer.size) {
        dancer.dy = static_cast<int16_t>(-speed);
    }
    if (dancer.y <= 0) {
        dancer.dy = speed;
    }
    dancer.x = static_cast<int16_t>(dancer.x + dancer.dx);
    dancer.y = static_cast<int16_t>(dancer.y + dancer.dy);
    if (!dancer.IsMoving()) {
        return;
    }
    // A dancer set off by an edge before its channel's first note since Init has no brush
    // of this Init yet (an earlier one was deleted with its brushes): it takes the brush of
    // its channel's colour now and keeps it until its next note.
    if (dancer.brush == 0) {
        dancer.brush = brushes.ForChannel(channel);
    }
    DrawDancer(dc, dancer);
}

}  // namespace

DanceState& DanceStateForTests() {
    return state;
}

}  // namespace sv

// The DANCE_* entry points.
namespace sv::the_dance {

void Init() {
    LoadGeneratorParams(kTheDance);
    LoadChannelColors();
    brushes.Create();
    for (int i = 0; i < kChannels; ++i) {
        state.eraseToggle[i] = 1;
        Dancer& dancer = state.dancers[i];
        dancer.x = 0;
        dancer.y = 0;
        dancer.dx = 0;
        dancer.dy = 0;
        // The size of an earlier note stays; the brush went with the earlier Init's.
        dancer.brush = 0;
    }
    BuildStepTables(0);
}

void AssignColors(int16_t selector) {
    AssignChannelColors(selector);
}

void DisplaySize(int16_t width, int16_t height, int16_t) {
    Area() = {width, height};
    LineUp();
}

int16_t Key(int16_t argument) {
    int16_t* speed = Speed().data();
    int16_t* objectSize = ObjectSize().data();
    // A new speed reaches a moving dancer at its next note or bounce.
    const KeyEntry keys[] = {
        ToggleKey(0x71, state.eraseToggle),                  // F2
        StepKey(0x72, speed, -1, 1, 30, RebuildStepTables),  // F3
        StepKey(0x73, speed, 1, 1, 30, RebuildStepTables),   // F4
        StepKey(0x74, objectSize, -2, 4, 100),               // F5
        StepKey(0x75, objectSize, 2, 4, 100),                // F6
    };
    return ApplyKey(argument, keys);
}

void Idle(int16_t dcWord) {
    const DcHandle dc = ToDc(dcWord);
    const DrawingArea area = Area();
    for (int channel = 0; channel < kChannels; ++channel) {
        MoveDancer(dc, channel, area);
    }
}

// The velocity does not matter: the note alone picks the direction.
void NoteOn(int16_t dcWord, int16_t channel, int16_t note, int16_t) {
    if (channel < 0 || channel >= kChannels || note < 0) {
        return;
    }
    const DcHandle dc = ToDc(dcWord);
    const DrawingArea& area = Area();
    Dancer& dancer = state.dancers[channel];
    // The latest circle goes whatever the erase toggle says: the dancer changes course.
    if (dancer.IsMoving()) {
        DrawDancer(dc, dancer);
    }
    const DanceStep step = state.steps[channel][note % kDirections];
    dancer.dx = step.dx;
    dancer.dy = step.dy;
    dancer.size = ObjectSize()[channel];
    dancer.brush = brushes.ForChannel(channel);
    if (dancer.x >= area.width || dancer.x <= 0) {
        dancer.dx = static_cast<int16_t>(-dancer.dx);
    }
    if (dancer.y >= area.height || dancer.y <= 0) {
        dancer.dy = static_cast<int16_t>(-dancer.dy);
    }
    dancer.x = static_cast<int16_t>(dancer.x + dancer.dx);
    dancer.y = static_cast<int16_t>(dancer.y + dancer.dy);
    if (dancer.IsMoving()) {
        DrawDancer(dc, dancer);
    }
}

void NoteOff(int16_t, int16_t, int16_t) {}

// Unlike the other generators The Dance keeps its dancers: they stand in line again.
void AllNotesOff(int16_t) {
    LineUp();
}

void DeInit() {
    brushes.Delete();
}

}  // namespace sv::the_dance

SV_GENERATOR_EXPORTS(DANCE_, sv::the_dance);
