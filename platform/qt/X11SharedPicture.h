// A window's picture in memory shared with the X server (MIT-SHM), put on the window area by
// area (internal).
//
// Presenting through Qt's backing store costs, on every frame, a copy of the damaged areas into
// the store and a round trip to the X server before the store may be painted again (the main
// thread sleeps until the server answers). With a shared picture the damaged areas are converted
// straight into memory the server reads, the server is asked to copy them into the window, and
// the answer that it has done so is collected on the next frame, by which time it has long come.
#pragma once

#include <xcb/xcb.h>

#include <QRegion>
#include <cstdint>
#include <memory>

class QWidget;

namespace sv::detail {

class X11SharedPicture {
  public:
    // A picture of `width` x `height` pixels for `window`'s native window; nullptr where none can
    // be made: not an X11 display, a server without MIT-SHM or sharing no memory with us (a
    // remote display), a window whose pixels are not 32-bit 0x00RRGGBB, or no shared memory
    // left. The caller then presents through Qt.
    static std::unique_ptr<X11SharedPicture> Create(QWidget& window, int width, int height);
    ~X11SharedPicture();
    X11SharedPicture(const X11SharedPicture&) = delete;
    X11SharedPicture& operator=(const X11SharedPicture&) = delete;

    uint32_t* Pixels() { return pixels_; }
    int StridePixels() const { return width_; }

    // Returns once the server has copied everything put so far, so that the pixels may change.
    // It has almost always done so already: the wait is for a server that fell behind.
    void WaitUntilCopied();
    // Asks the server to copy `region` (picture pixels, at the same place in the window) and
    // returns without waiting for it.
    void Put(const QRegion& region);

  private:
    X11SharedPicture() = default;
    bool Attach(xcb_connection_t* connection, xcb_window_t window, int width, int height);

    xcb_connection_t* connection_ = nullptr;
    // The window's widget, which owns this picture. Its native window is looked up on every
    // put: Qt may make a new one (a change of window flags).
    QWidget* widget_ = nullptr;
    uint8_t depth_ = 0;
    int width_ = 0;
    int height_ = 0;
    int memoryId_ = -1;
    uint32_t* pixels_ = nullptr;
    uint32_t segment_ = 0;  // the server's name of the shared memory, 0 before it is attached
    uint32_t context_ = 0;  // the graphics context of the puts, 0 before it exists
    // A request sent after the last puts, whose reply says the server has handled them.
    bool fencePending_ = false;
    unsigned int fence_ = 0;  // its sequence number
};

}  // namespace sv::detail
