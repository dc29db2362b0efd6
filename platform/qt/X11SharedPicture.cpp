// Presenting through memory shared with the X server.
#include "platform/qt/X11SharedPicture.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcbext.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>

namespace sv::detail {
namespace {

// Replies and errors come in memory of libxcb's malloc.
template <typename T>
struct FreeWithC {
    void operator()(T* pointer) const { std::free(pointer); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeWithC<T>>;

xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

bool ServerSharesMemory(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    return extension != nullptr && extension->present != 0;
}

const xcb_visualtype_t* FindVisual(xcb_connection_t* connection, xcb_visualid_t id) {
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem;
         xcb_screen_next(&screen)) {
        for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem;
             xcb_depth_next(&depth)) {
            for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
                 xcb_visualtype_next(&visual)) {
                if (visual.data->visual_id == id) {
                    return visual.data;
                }
            }
        }
    }
    return nullptr;
}

// Whether the server stores a pixel of this depth in 32 bits, low byte first.
bool StoresDepthIn32Bits(xcb_connection_t* connection, uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        return false;
    }
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem;
         xcb_format_next(&format)) {
        if (format.data->depth == depth) {
            return format.data->bits_per_pixel == 32;
        }
    }
    return false;
}

// The window's depth when its pixels are 0x00RRGGBB in 32 bits, as the converted framebuffer
// is; 0 otherwise.
uint8_t XrgbDepth(xcb_connection_t* connection, xcb_window_t window) {
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!geometry || !attributes) {
        return 0;
    }
    const xcb_visualtype_t* visual = FindVisual(connection, attributes->visual);
    const bool xrgb = visual != nullptr && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                      visual->red_mask == 0xFF0000 && visual->green_mask == 0x00FF00 &&
                      visual->blue_mask == 0x0000FF;
    return xrgb && StoresDepthIn32Bits(connection, geometry->depth) ? geometry->depth : 0;
}

}  // namespace

std::unique_ptr<X11SharedPicture> X11SharedPicture::Create(QWidget& window, int width, int height) {
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
        !ServerSharesMemory(connection)) {
        return nullptr;
    }
    std::unique_ptr<X11SharedPicture> picture(new X11SharedPicture());
    picture->widget_ = &window;
    if (!picture->Attach(connection, static_cast<xcb_window_t>(window.winId()), width, height)) {
        return nullptr;
    }
    return picture;
}

bool X11SharedPicture::Attach(xcb_connection_t* connection, xcb_window_t window, int width,
                              int height) {
    connection_ = connection;
    width_ = width;
    height_ = height;
    depth_ = XrgbDepth(connection, window);
    if (depth_ == 0) {
        return false;
    }
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    memoryId_ = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (memoryId_ < 0) {
        return false;
    }
    void* memory = ::shmat(memoryId_, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        return false;
    }
    pixels_ = static_cast<uint32_t*>(memory);
    // Read-only for the server; the check costs one round trip, once per picture, and tells a
    // server that cannot reach our memory (another machine) from one that can.
    const uint32_t segment = xcb_generate_id(connection);
    XcbReply<xcb_generic_error_t> error(xcb_request_check(
        connection,
        xcb_shm_attach_checked(connection, segment, static_cast<uint32_t>(memoryId_), 1)));
    if (error) {
        return false;
    }
    segment_ = segment;
    // Attached: the memory now lives until both sides let go of it, and no longer than that.
    ::shmctl(memoryId_, IPC_RMID, nullptr);
    context_ = xcb_generate_id(connection);
    xcb_create_gc(connection, context_, window, 0, nullptr);
    return true;
}

X11SharedPicture::~X11SharedPicture() {
    if (connection_ != nullptr) {
        if (fencePending_) {
            xcb_discard_reply(connection_, fence_);
        }
        if (context_ != 0) {
            xcb_free_gc(connection_, context_);
        }
        if (segment_ != 0) {
            xcb_shm_detach(connection_, segment_);
        }
        xcb_flush(connection_);
    }
    if (pixels_ != nullptr) {
        ::shmdt(pixels_);
    }
    if (memoryId_ >= 0 && segment_ == 0) {
        ::shmctl(memoryId_, IPC_RMID, nullptr);  // never attached: nobody else holds it
    }
}

void X11SharedPicture::WaitUntilCopied() {
    if (!fencePending_) {
        return;
    }
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Qt's event reader keeps reading the connection, so a reply that has come is already here.
    if (xcb_poll_for_reply(connection_, fence_, &reply, &error) == 0) {
        reply = xcb_wait_for_reply(connection_, fence_, &error);
    }
    std::free(reply);
    std::free(error);
    fencePending_ = false;
}

void X11SharedPicture::Put(const QRegion& region) {
    const QRegion inside = region & QRegion(0, 0, width_, height_);
    const auto window = static_cast<xcb_window_t>(widget_->internalWinId());
    if (inside.isEmpty() || window == 0) {
        return;
    }
    WaitUntilCopied();  // one fence at a time
    for (const QRect& area : inside) {
        xcb_shm_put_image(connection_, window, context_, static_cast<uint16_t>(width_),
                          static_cast<uint16_t>(height_), static_cast<uint16_t>(area.x()),
                          static_cast<uint16_t>(area.y()), static_cast<uint16_t>(area.width()),
                          static_cast<uint16_t>(area.height()), static_cast<int16_t>(area.x()),
                          static_cast<int16_t>(area.y()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                          segment_, 0);
    }
    // Any request with a reply will do: the server answers requests in order.
    fence_ = xcb_get_input_focus(connection_).sequence;
    fencePending_ = true;
    xcb_flush(connection_);
}

}  // namespace sv::detail
