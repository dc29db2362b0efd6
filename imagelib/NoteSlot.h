// Per-channel, per-note object records of the generators.
//
// NoteSlotTable: one NoteSlot of 13 signed 16-bit words for every MIDI channel 0..15 and note
// 0..108, shared by the generators of SV_IMG1 (one table, generators1/SharedNoteSlots.h).
// Word 0 is the active flag (0 = free); words 1..12 carry the object as each generator
// defines them, except that a colour always sits in words 10..11 (one 32-bit RGB value, red
// in the low byte, word 10 the low half) and a pen or brush in word 12.
//
// TrailSlotTable: one TrailSlot per channel and note for the generators of SV_IMG2 that draw
// a three-point trail (Laser Spirals, The Rose), each keeping its own table.
//
// Both (and Rain's RaindropTable) are a SlotTable: a slot for every channel and note, of a
// slot type that says whether it is live (IsActive) and can be marked free (MarkFree).
#pragma once

#include <array>
#include <cstdint>

#include "platform/Types.h"
#include "platform/draw/Gdi.h"

namespace sv {

inline constexpr int kSlotChannels = 16;
inline constexpr int kSlotNotes = 109;  // notes 0..108

// True when (channel, note) names a slot; the host never sends anything else, but a stray
// value must not reach past the tables.
inline bool IsSlotIndex(int channel, int note) {
    return channel >= 0 && channel < kSlotChannels && note >= 0 && note < kSlotNotes;
}

template <class Slot>
struct SlotTable {
    std::array<std::array<Slot, kSlotNotes>, kSlotChannels> slots{};

    // `channel` 0..15, `note` 0..108.
    Slot& At(int channel, int note) { return slots[channel][note]; }
    // Marks all 1,744 slots free (every generator's Init and AllNotesOff).
    void ClearActive() {
        for (auto& channel : slots) {
            for (Slot& slot : channel) {
                slot.MarkFree();
            }
        }
    }
    // A NoteOn's slot: the slot of (channel, note) when it is free, else nullptr (a second
    // NoteOn of a live slot is ignored, and so is a (channel, note) that names no slot).
    Slot* FreeSlot(int channel, int note) {
        if (!IsSlotIndex(channel, note)) {
            return nullptr;
        }
        Slot& slot = At(channel, note);
        return slot.IsActive() ? nullptr : &slot;
    }
    // A NoteOff's slot: the slot of (channel, note) when it is live, now marked free, else
    // nullptr (nothing to end).
    Slot* EndLiveSlot(int channel, int note) {
        if (!IsSlotIndex(channel, note)) {
            return nullptr;
        }
        Slot& slot = At(channel, note);
        if (!slot.IsActive()) {
            return nullptr;
        }
        slot.MarkFree();
        return &slot;
    }
};

struct NoteSlot {
    static constexpr int kActive = 0;
    static constexpr int kColourLow = 10;
    static constexpr int kColourHigh = 11;
    static constexpr int kObject = 12;

    std::array<int16_t, 13> words{};

    bool IsActive() const { return words[kActive] != 0; }
    void MarkFree() { words[kActive] = 0; }
    Colour SlotColour() const {
        return static_cast<uint16_t>(words[kColourLow]) |
               (static_cast<Colour>(static_cast<uint16_t>(words[kColourHigh])) << 16);
    }
    void SetSlotColour(Colour colour) {
        words[kColourLow] = static_cast<int16_t>(colour & 0xFFFF);
        words[kColourHigh] = static_cast<int16_t>(colour >> 16);
    }
    GdiHandle SlotObject() const { return static_cast<GdiHandle>(words[kObject]); }
    void SetSlotObject(GdiHandle object) { words[kObject] = static_cast<int16_t>(object); }
};

using NoteSlotTable = SlotTable<NoteSlot>;

struct TrailPoint {
    int16_t x = 0;
    int16_t y = 0;
};

struct TrailSlot {
    uint8_t active = 0;  // 0 = free, 1 = live
    int16_t centreX = 0;
    int16_t centreY = 0;
    uint8_t radius = 0;                 // pixels; keeps only the low 8 bits of what is stored
    int16_t angle = 0;                  // degrees
    std::array<TrailPoint, 3> trail{};  // newest first; drawn as one polyline
    GdiHandle pen = 0;                  // one of the generator's 16 pens

    bool IsActive() const { return active != 0; }
    void MarkFree() { active = 0; }
};

using TrailSlotTable = SlotTable<TrailSlot>;

}  // namespace sv
