// PNG decoding through GdkPixbuf's loader (no display needed).

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "platform/window_host.h"

namespace helvo::platform {

std::expected<RgbaImage, std::string> decode_png_rgba(std::span<const std::uint8_t> png) {
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", &error);
    auto fail = [&](std::string fallback) -> std::unexpected<std::string> {
        std::string text = error ? error->message : std::move(fallback);
        if (error) g_error_free(error);
        return std::unexpected(std::move(text));
    };
    if (!loader) return fail("png loader unavailable");
    const bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) != FALSE;
    // Closing is needed even after a failed write, to release the loader's state.
    const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr) != FALSE;
    if (!written || !closed) {
        g_object_unref(loader);
        return fail("png could not be decoded");
    }
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!decoded) {
        g_object_unref(loader);
        return fail("png held no image");
    }
    // Images without alpha, or with another layout, are brought to plain RGBA rows.
    GdkPixbuf* rgba = gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
    g_object_unref(loader);
    if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba) != 8 || gdk_pixbuf_get_n_channels(rgba) != 4) {
        if (rgba) g_object_unref(rgba);
        return fail("png is not an 8-bit image");
    }
    RgbaImage image;
    image.width = gdk_pixbuf_get_width(rgba);
    image.height = gdk_pixbuf_get_height(rgba);
    const int stride = gdk_pixbuf_get_rowstride(rgba);
    const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    image.pixels.resize(row * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(image.pixels.data() + row * static_cast<std::size_t>(y),
                    pixels + static_cast<std::ptrdiff_t>(stride) * y, row);
    }
    g_object_unref(rgba);
    return image;
}

}  // namespace helvo::platform
