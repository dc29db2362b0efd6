// "Sparks" (prefix "Sparks_"): every note fires a filled circle from a point near the middle
// of the drawing area. The note chooses the direction (notes 24..108 sweep a full turn), the
// velocity the start distance and the outward speed; on every idle step each spark moves on,
// grows or shrinks, and the whole spray turns a little. A spark lives until it leaves the
// area: a note-off does not end it. Sparks are drawn and erased with exclusive-or.
#include "generators1/Sparks.h"

#include <cmath>
#include <cstdint>

#include "generators1/Generators1.h"
#include "generators1/SharedNoteSlots.h"
#include "imagelib/ChannelBrushes.h"
#include "imagelib/ChannelColors.h"
#include "imagelib/DegreeTable.h"
#include "imagelib/GeneratorExports.h"
#include "imagelib/GeneratorTable.h"
#include "imagelib/ImageLibrary.h"
#include "imagelib/KeyTable.h"
#include "platform/draw/Gdi.h"

namespace sv {

namespace {

// NoteSlot words of a spark: the top-left corner of its bounding box, its distance from the
// centre, its diameter, its outward step before the channel's speed is added (velocity / 10)
// and its direction in whole degrees; the brush sits in the slot's object word.
constexpr int kX = 1;
constexpr int kY = 2;
constexpr int kRadius = 3;
constexpr int kSize = 4;
constexpr int kStepBase = 8;
constexpr int kDirection = 9;

constexpr float kStartRotationSpeed = 0.1f;
constexpr float kRotationSpeedStep = 0.1f;
// Notes 24..108 sweep a full turn: one degree per 0.2333 semitones.
constexpr int kFirstTurnNote = 24;
constexpr double kNotesPerDegree = 0.2333;

SparksState state;
ChannelBrushes brushes;

ChannelValues& Speed() {
    return SettingsOf(kSparks).values[0];
}
ChannelValues& ObjectSize() {
    return SettingsOf(kSparks).values[1];
}
ChannelValues& SizeInc() {
    return SettingsOf(kSparks).values[2];
}

// Draws (or, drawn again, erases) a spark of the slot's brush at (x, y) with diameter
// `size`. A spark of size 0 or less shows nothing but keeps moving.
void DrawSpark(DcHandle dc, const NoteSlot& slot, int x, int y, int16_t size) {
    SetROP2(dc, R2_XORPEN);
    SelectObject(dc, slot.SlotObject());
    if (size > 0) {
        Ellipse(dc, x, y, x + size, y + size);
    }
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

// The spark where the slot says it is: the first drawing shows it, the next one erases it.
void DrawStoredSpark(DcHandle dc, const NoteSlot& slot) {
    DrawSpark(dc, slot, slot.words[kX], slot.words[kY], slot.words[kSize]);
}

// Whole degrees of direction + rotation, truncated toward zero, as the 16-bit angle the
// degree table takes. A rotation driven without limit below zero (a negative rotation speed)
// saturates at the 32-bit range before its low 16 bits are kept, so the conversion is always
// defined.
int16_t SparkAngle(int16_t direction, float rotation) {
    const float sum = static_cast<float>(direction) + rotation;
    const double whole = std::trunc(static_cast<double>(sum));
    int32_t degrees = INT32_MIN;  // also for a value that is not a number
    if (whole >= 2147483647.0) {
        degrees = INT32_MAX;
    } else if (whole > -2147483648.0) {
        degrees = static_cast<int32_t>(whole);
    }
    return static_cast<int16_t>(degrees);
}

// Moves one live spark a step along its turning direction; it ends once it leaves the area.
void MoveSpark(DcHandle dc, NoteSlot& slot, int channel, const DrawingArea& area) {
    if (state.eraseToggle[channel] == 1) {
        DrawStoredSpark(dc, slot);
    }
    const int16_t angle = SparkAngle(slot.words[kDirection], state.rotation);
    const int32_t radius = slot.words[kRadius];
    const int32_t x = state.centreX + radius * DegCos(angle) / 10000;
    const int32_t y = state.centreY - radius * DegSin(angle) / 10000;
    const auto size = static_cast<int16_t>(slot.words[kSize] + SizeInc()[channel]);
    if (x > area.width || x < 0 || y > area.height || y < 0) {
        // Gone. With erasing off its last image stays on screen.
        slot.words[NoteSlot::kActive] = 0;
        return;
    }
    slot.words[kX] = static_cast<int16_t>(x);
    slot.words[kY] = static_cast<int16_t>(y);
    slot.words[kSize] = size;
    DrawSpark(dc, slot, x, y, size);
    slot.words[kRadius] =
        static_cast<int16_t>(radius + slot.words[kStepBase] + Speed()[channel] - 10);
}

void ForgetAllSparks() {
    SharedNoteSlots().ClearActive();
}

// Shift+F1 and Shift+F2: the rotation speed is one value for the whole spray, so the
// selector does not matter.
void SlowRotation(uint8_t, int) {
    state.rotationSpeed -= kRotationSpeedStep;
}
void SpeedUpRotation(uint8_t, int) {
    state.rotationSpeed += kRotationSpeedStep;
}

}  // namespace

SparksState& SparksStateForTests() {
    return state;
}

}  // namespace sv

// The SPARKS_* entry points.
namespace sv::sparks {

void Init() {
    SharedNoteSlots().ClearActive();
    LoadChannelColors();
    LoadGeneratorParams(kSparks);
    for (int16_t& toggle : state.eraseToggle) {
        toggle = 1;
    }
    brushes.Create();
    state.rotation = 0.0f;
    state.rotationSpeed = kStartRotationSpeed;
}

void AssignColors(int16_t selector) {
    AssignChannelColors(selector);
}

// A new size moves the centre, so every spark in flight is forgotten (the host repaints).
void DisplaySize(int16_t width, int16_t height, int16_t) {
    Area() = {width, height};
    state.centreX = static_cast<int16_t>(width / 2);
    state.centreY = static_cast<int16_t>(height / 2 - 15);
    ForgetAllSparks();
}

int16_t Key(int16_t argument) {
    int16_t* speed = Speed().data();
    int16_t* objectSize = ObjectSize().data();
    int16_t* sizeInc = SizeInc().data();
    const KeyEntry keys[] = {
        ToggleKey(0x71, state.eraseToggle),     // F2
        StepKey(0x72, speed, -2, 0, 60),        // F3
        StepKey(0x73, speed, 2, 0, 60),         // F4
        StepKey(0x74, objectSize, -2, 4, 120),  // F5
        StepKey(0x75, objectSize, 2, 4, 120),   // F6
        StepKey(0x76, sizeInc, -1, -30, 30),    // F7
        StepKey(0x77, sizeInc, 1, -30, 30),     // F8
        ActionKey(0x78, SlowRotation),          // Shift+F1
        ActionKey(0x79, SpeedUpRotation),       // Shift+F2
    };
    return ApplyKey(argument, keys);
}

void Idle(int16_t dcWord) {
    // Only a rotation above 360 wraps; a negative speed lets it fall without limit.
    state.rotation += state.rotationSpeed;
    if (state.rotation > 360.0f) {
        state.rotation = 0.0f;
    }
    const DcHandle dc = ToDc(dcWord);
    const DrawingArea area = Area();
    NoteSlotTable& slots = SharedNoteSlots();
    for (int channel = 0; channel < kChannels; ++channel) {
        for (NoteSlot& slot : slots.slots[channel]) {
            if (slot.IsActive()) {
                MoveSpark(dc, slot, channel, area);
            }
        }
    }
}

void NoteOn(int16_t dcWord, int16_t channel, int16_t note, int16_t velocity) {
    if (!IsSlotIndex(channel, note)) {
        return;
    }
    NoteSlot& slot = SharedNoteSlots().At(channel, note);
    const DcHandle dc = ToDc(dcWord);
    // A live spark of the same note is restarted, not ignored.
    if (slot.IsActive() && state.eraseToggle[channel] == 1) {
        DrawStoredSpark(dc, slot);
    }
    const int16_t stepBase = static_cast<int16_t>(velocity / 10);
    slot.words[NoteSlot::kActive] = 1;
    slot.words[kDirection] =
        static_cast<int16_t>(std::trunc((note - kFirstTurnNote) / kNotesPerDegree));
    slot.words[kStepBase] = stepBase;
    slot.words[kRadius] = stepBase;
    slot.words[kSize] = ObjectSize()[channel];
    slot.SetSlotObject(brushes.ForChannel(channel));
    slot.words[kX] = state.centreX;
    slot.words[kY] = state.centreY;
    DrawStoredSpark(dc, slot);
}

// A spark flies on until it leaves the area.
void NoteOff(int16_t, int16_t, int16_t) {}

void AllNotesOff(int16_t) {
    ForgetAllSparks();
}

void DeInit() {
    brushes.Delete();
}

}  // namespace sv::sparks

SV_GENERATOR_EXPORTS(SPARKS_, sv::sparks);
