#include "generators2/TrailPens.h"

#include <cmath>

#include "imagelib/ChannelColors.h"
#include "platform/draw/Gdi.h"

namespace sv {

int TrailPens::PenWidth(int16_t areaWidth) {
    constexpr double kWidthFactor = 0.007;
    return static_cast<int>(std::trunc(areaWidth * kWidthFactor));
}

void TrailPens::Recreate(int width, const TrailSlotTable& slots) {
    std::array<int, 16> users{};
    bool anyHeld = false;
    for (GdiHandle pen : current_) {
        anyHeld = anyHeld || pen != 0;
    }
    if (anyHeld) {
        for (const auto& channel : slots.slots) {
            for (const TrailSlot& slot : channel) {
                if (slot.active == 0) {
                    continue;
                }
                for (int i = 0; i < kChannels; ++i) {
                    if (slot.pen == current_[i]) {
                        ++users[i];
                        break;
                    }
                }
            }
        }
    }
    for (int i = 0; i < kChannels; ++i) {
        if (current_[i] != 0) {
            if (users[i] == 0) {
                DeleteObject(current_[i]);
            } else {
                retired_.push_back({current_[i], users[i]});
            }
        }
        current_[i] = CreatePen(PS_SOLID, width, ChannelColors()[i]);
    }
}

void TrailPens::ReleaseRetired(GdiHandle pen) {
    for (auto it = retired_.begin(); it != retired_.end(); ++it) {
        if (it->pen == pen) {
            if (--it->users == 0) {
                DeleteObject(it->pen);
                retired_.erase(it);
            }
            return;
        }
    }
}

void TrailPens::AllSlotsEnded() {
    for (const Retired& retired : retired_) {
        DeleteObject(retired.pen);
    }
    retired_.clear();
}

void TrailPens::DeleteAll() {
    AllSlotsEnded();
    for (GdiHandle& pen : current_) {
        DeleteObject(pen);
        pen = 0;
    }
}

}  // namespace sv
