// The graphics window: SDL2 for the window and its events, cairo for the
// drawing. Everything drawn is also kept in a display list, so the picture
// is rebuilt at the new size when the window is resized.
#include <cairo.h>

#include <SDL.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "miscli/error.h"
#include "miscli/large_block.h"
#include "miscli/shared_lib.h"
#include "qpl/devices/kit.h"
#include "qpl/devices/page.h"
#include "qpl/devices/pen_path.h"

namespace qpl {

namespace {

// The window library's functions, taken from it when a window is first
// wanted (see miscli/shared_lib.h): a run that draws into a file, or has
// no display, never loads it and the dozens of libraries it brings.
#define TRACK_SDL_FUNCTIONS(X)                                                                                  \
    X(SDL_UpperBlit) X(SDL_CreateRGBSurfaceWithFormatFrom) X(SDL_CreateWindow) X(SDL_Delay) X(SDL_DestroyWindow) \
    X(SDL_FlushEvents) X(SDL_FreeSurface) X(SDL_GetCurrentVideoDriver) X(SDL_GetDisplayBounds)                   \
    X(SDL_GetDisplayUsableBounds) X(SDL_GetError) X(SDL_GetWindowID) X(SDL_GetWindowSize)                        \
    X(SDL_GetWindowSurface) X(SDL_InitSubSystem) X(SDL_PumpEvents) X(SDL_QuitSubSystem) X(SDL_RaiseWindow)       \
    X(SDL_SetHint) X(SDL_SetHintWithPriority) X(SDL_StartTextInput) X(SDL_StopTextInput)                        \
    X(SDL_UpdateWindowSurface) X(SDL_WaitEvent)

struct SdlLib {
#define TRACK_SDL_MEMBER(f) decltype(&::f) f = nullptr;
    TRACK_SDL_FUNCTIONS(TRACK_SDL_MEMBER)
#undef TRACK_SDL_MEMBER
    void bind(miscli::SharedLib& so) {
#define TRACK_SDL_BIND(f) so.bind(f, #f);
        TRACK_SDL_FUNCTIONS(TRACK_SDL_BIND)
#undef TRACK_SDL_BIND
    }
};

// Loaded and bound once for the whole process, whichever plot context
// opens a window first.
const SdlLib& sdl() { return miscli::loaded<SdlLib>(TRACK_SDL2_SONAME); }

// Only drivers that show a window to a person count; SDL would otherwise
// fall back to an invisible "offscreen" or "dummy" window that never gets
// a key.
bool real_driver(const char* name) {
    if (!name) return false;
    const std::string_view n(name);
    return n == "x11" || n == "wayland" || n == "windows" || n == "cocoa";
}

// SDL wakes its own event wait by sending an event to the window over a
// second X connection. When the key that ends the wait also closes the
// window, the server can take the close first and then answer that send
// with BadWindow, and Xlib's default handler ends the program on the next
// request of that connection. A request about a window that is already
// gone changes nothing: such errors are dropped, every other one goes on
// to the handler that was there before. Process-wide on purpose: Xlib
// keeps one error handler for the process, and this is the one before ours.
XErrorHandler previous_x_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
    return previous_x_handler ? previous_x_handler(display, error) : 0;
}

// Installed once for the process (Xlib's handler is the process's), the
// first time any window opens.
void survive_vanished_windows() {
    static const bool installed = [] {
        previous_x_handler = XSetErrorHandler(on_x_error);
        return true;
    }();
    (void)installed;
}

bool init_video() {
    std::vector<const char*> drivers;
#if defined(_WIN32)
    drivers.push_back("windows");
#elif defined(__APPLE__)
    drivers.push_back("cocoa");
#else
    // Try a driver only when its display is announced: a failed attempt
    // can print warnings of its own on the console.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (display && *display) drivers.push_back("x11");
    if (wayland && *wayland) drivers.push_back("wayland");
#endif
    if (drivers.empty()) return false;
    sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C stays the console's
    // The picture is drawn by cairo into memory and copied to the window's
    // own surface: no GL renderer, which would also recreate the window
    // right after it was shown.
    sdl().SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    for (const char* d : drivers) {
        sdl().SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, d, SDL_HINT_OVERRIDE);
        // A busy X server refuses a connection now and then (EAGAIN on its
        // socket): try a few times before settling for the console.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (attempt > 0) sdl().SDL_Delay(50);
            if (sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
                const char* driver = sdl().SDL_GetCurrentVideoDriver();
                if (real_driver(driver)) {
                    if (std::string_view(driver) == "x11") survive_vanished_windows();
                    return true;
                }
                sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
                break;
            }
        }
    }
    return false;
}

// The face of the prompt strip's text.
constexpr const char* kPromptFont = "sans-serif";

// Far-off points are cut at this many pixels from the origin (cairo's
// fixed-point coordinates end near eight million).
constexpr double kPixelLimit = 1.0e6;

enum class Op : unsigned char { colour, width, move, line, fill, clear, text };

struct Item {
    Op op;
    int a = 0, b = 0, c = 0, d = 0;  // colour, width, clear area, text position
    float x = 0.0f, y = 0.0f;         // move, line
    std::uint32_t first = 0, count = 0;  // fill: points; text: characters
};

class SdlKit final : public WindowKit {
public:
    // The picture's pixels have room for a window as large as the screen,
    // allocated and touched once, here (the kit starts while the operator is
    // still answering): a new window then draws into memory already there.
    SdlKit() {
        SDL_Rect r{0, 0, 1280, 1024};
        if (sdl().SDL_GetDisplayBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0) r = {0, 0, 1280, 1024};
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, r.w);
        if (stride > 0) {
            pixel_bytes_ = static_cast<std::size_t>(stride) * static_cast<std::size_t>(r.h);
            pixels_ = miscli::allocate_large<unsigned char>(pixel_bytes_);
            std::memset(pixels_.get(), 0xff, pixel_bytes_);
        }
    }
    ~SdlKit() override { close_window(); }

    void open_window() override {
        close_window();
        SDL_Rect r{0, 0, 1000, 800};
        if (sdl().SDL_GetDisplayUsableBounds(0, &r) != 0) sdl().SDL_GetDisplayBounds(0, &r);
        const int w = r.w * 4 / 5 > 100 ? r.w * 4 / 5 : 800;
        const int h = r.h * 4 / 5 > 80 ? r.h * 4 / 5 : 640;
        win_ = sdl().SDL_CreateWindow("QPL Graphics", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALWAYS_ON_TOP);
        if (!win_) throw miscli::Error(miscli::Failure::system, "the graphics window", sdl().SDL_GetError(), "open");
        id_ = sdl().SDL_GetWindowID(win_);
        // The list keeps its room from the last window: no allocation per pass
        // once the largest picture has been drawn.
        items_.clear();
        points_.clear();
        texts_.clear();
        sdl().SDL_GetWindowSize(win_, &w_, &h_);
        rebuild();
        sdl().SDL_RaiseWindow(win_);
        sdl().SDL_StartTextInput();
        present();
    }

    void set_colour(std::uint32_t rgb) override { record({.op = Op::colour, .a = static_cast<int>(rgb)}); }
    void set_line_width(int width) override { record({.op = Op::width, .a = width}); }
    void move_to(float x, float y) override { record({.op = Op::move, .x = x, .y = y}); }
    void line_to(float x, float y) override { record({.op = Op::line, .x = x, .y = y}); }

    void fill_polygon(std::span<const float> x, std::span<const float> y) override {
        const std::size_t n = x.size() < y.size() ? x.size() : y.size();
        Item it{.op = Op::fill};
        it.first = static_cast<std::uint32_t>(points_.size());
        it.count = static_cast<std::uint32_t>(n);
        for (std::size_t i = 0; i < n; ++i) {
            points_.push_back(x[i]);
            points_.push_back(y[i]);
        }
        record(it);
    }

    void clear_area(int x1, int y1, int x2, int y2) override {
        record({.op = Op::clear, .a = x1, .b = y1, .c = x2, .d = y2});
    }

    void out_text(int x, int y, std::string_view text) override {
        Item it{.op = Op::text, .a = x, .b = y};
        it.first = static_cast<std::uint32_t>(texts_.size());
        it.count = static_cast<std::uint32_t>(text.size());
        texts_ += text;
        record(it);
    }

    void enable_messages() override { sdl().SDL_StartTextInput(); }

    KitMessage wait_message() override {
        flush();
        SDL_Event e;
        for (;;) {
            if (!sdl().SDL_WaitEvent(&e)) {
                sdl().SDL_Delay(10);
                continue;
            }
            switch (e.type) {
            case SDL_WINDOWEVENT:
                if (!win_ || e.window.windowID != id_) break;
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) return {kMsgClose, 0, 0};
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED)
                    present();
                break;
            case SDL_KEYDOWN:
                // A key held down repeats its press: only the first counts.
                if (!e.key.repeat) press(e.key.keysym);
                break;
            case SDL_TEXTINPUT:
                // The character of the key just pressed, kept for its
                // release. Text that came with no key press of this window
                // (an input method's) acts at once.
                if (!held_) return {kMsgKey, 0, first_char(e.text.text)};
                if (held_->key == kTextToCome) held_->key = first_char(e.text.text);
                break;
            case SDL_KEYUP:
                if (held_ && held_->scancode == e.key.keysym.scancode) {
                    const int key = std::exchange(held_, std::nullopt)->key;
                    if (key != kTextToCome) return {kMsgKey, 0, key};
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                return {kMsgMouse, 0, 0};
            default:
                break;
            }
        }
    }

    void flush() override {
        stroke_pending();
        present();
    }

    void close_window() override {
        if (!win_) return;
        sdl().SDL_StopTextInput();
        free_surfaces();
        sdl().SDL_DestroyWindow(win_);
        win_ = nullptr;
        held_.reset();
        // Keys typed at the old window do not carry over to the next one.
        sdl().SDL_PumpEvents();
        sdl().SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    }

private:
    // The character of a text input event: its first code point when it
    // fits a byte, 0 otherwise.
    static int first_char(const char* s) {
        const auto* u = reinterpret_cast<const unsigned char*>(s);
        if (u[0] < 0x80) return u[0];
        if ((u[0] & 0xE0) == 0xC0 && (u[1] & 0xC0) == 0x80) {
            const int cp = ((u[0] & 0x1F) << 6) | (u[1] & 0x3F);
            return cp < 256 ? cp : 0;
        }
        return 0;
    }

    // What a key press gives besides a key code: its character still to
    // come as text input, or nothing at all (a modifier).
    static constexpr int kTextToCome = -1;
    static constexpr int kModifier = -2;

    // The key code of a key press that brings no text input event of its
    // own: control characters, 0 for keys that produce no character;
    // kTextToCome for presses whose character comes as text input,
    // kModifier for modifiers.
    static int key_without_text(const SDL_Keysym& k) {
        switch (k.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return 13;
        case SDLK_ESCAPE:
            return 27;
        case SDLK_BACKSPACE:
            return 8;
        case SDLK_TAB:
            return 9;
        case SDLK_DELETE:
            return 127;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_CAPSLOCK:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK:
        case SDLK_MODE:
            return kModifier;
        default:
            break;
        }
        if ((k.mod & KMOD_CTRL) && k.sym >= 'a' && k.sym <= 'z') return k.sym & 0x1f;
        if (k.sym & SDLK_SCANCODE_MASK) {
            // Keypad keys give text when num lock is on.
            const bool keypad_text = (k.mod & KMOD_NUM) && k.scancode >= SDL_SCANCODE_KP_DIVIDE &&
                                     k.scancode <= SDL_SCANCODE_KP_PERIOD && k.scancode != SDL_SCANCODE_KP_ENTER;
            return keypad_text ? kTextToCome : 0;
        }
        return kTextToCome;
    }

    // A command key acts when it is released, not when it is pressed: the
    // command may close this window at once, and a release that then goes
    // to a window already gone is lost. Lost on the way to the X server
    // (automation tools send the press through it while the window has the
    // focus, and the release straight to the window once it has lost it),
    // the key stays down there, and the server repeats its press into the
    // next window, and the next, for ever. Acting on the release, the
    // window is still there to take it; a key held down repeats its press,
    // and only its one release acts.
    void press(const SDL_Keysym& k) {
        const int key = key_without_text(k);
        if (key != kModifier) held_ = Held{k.scancode, key};
    }

    void record(const Item& it) {
        items_.push_back(it);
        apply(it);
    }

    double px(float x) const { return static_cast<double>(x) * w_ / kFrameWidth; }
    double py(float y) const { return h_ - static_cast<double>(y) * h_ / kFrameHeight; }

    void set_source() {
        cairo_set_source_rgb(cr_, (colour_ & 0xff) / 255.0, ((colour_ >> 8) & 0xff) / 255.0,
                             ((colour_ >> 16) & 0xff) / 255.0);
    }

    void stroke_pending() {
        if (!path_pending_) return;
        set_source();
        // 0.001 inch of the 10 x 8 inch frame; never thinner than a pixel.
        const double per_inch = std::fmin(w_ / double{kFrameWidth}, h_ / double{kFrameHeight});
        const double lw = std::fabs(width_) / 1000.0 * per_inch;
        cairo_set_line_width(cr_, lw < 1.0 ? 1.0 : lw);
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
        cairo_stroke(cr_);
        path_pending_ = false;
        // The stroke took cairo's current point: a line that follows (after
        // a colour or width change) starts with a move, as on paper.
        pen_.lift();
    }

    // The prompt text: readable however small the window gets.
    double font_px() const { return std::fmax(9.0, h_ * 0.0135); }
    // The strip (window units 0..200 down) is at least as tall as its text,
    // so the window-unit scale runs in two pieces, 0..200 and 200..10000.
    double strip_px() const { return std::ceil(std::fmax(h_ * 0.02, font_px() * 1.3)); }
    double wx(int u) const { return u * w_ / 10000.0; }
    double wy(int v) const {
        const double s = strip_px();
        return v <= 200 ? v * s / 200.0 : s + (v - 200) * (h_ - s) / 9800.0;
    }

    void window_rect(int x1, int y1, int x2, int y2, double& x, double& y, double& w, double& h) const {
        const double ax = std::floor(wx(std::min(x1, x2)));
        const double bx = std::ceil(wx(std::max(x1, x2)));
        const double ay = std::floor(wy(std::min(y1, y2)));
        const double by = std::ceil(wy(std::max(y1, y2)));
        x = ax;
        y = ay;
        w = bx - ax;
        h = by - ay;
    }

    void apply(const Item& it) {
        if (!cr_) return;
        if (it.op != Op::line) stroke_pending();
        switch (it.op) {
        case Op::colour:
            colour_ = static_cast<std::uint32_t>(it.a);
            break;
        case Op::width:
            width_ = it.a;
            break;
        case Op::move:
        case Op::line:
            pen_to(it.x, it.y, it.op == Op::line);
            break;
        case Op::fill:
            fill(it);
            break;
        case Op::clear: {
            double x, y, w, h;
            window_rect(it.a, it.b, it.c, it.d, x, y, w, h);
            cairo_set_source_rgb(cr_, 1.0, 1.0, 1.0);
            cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
            cairo_rectangle(cr_, x, y, w, h);
            cairo_fill(cr_);
            break;
        }
        case Op::text:
            text(it);
            break;
        }
    }

    void pen_to(float x, float y, bool draw) {
        const PenStep step = pen_.step(px(x), py(y), draw);
        if (step.move) cairo_move_to(cr_, step.at.x0, step.at.y0);
        if (step.line) {
            cairo_line_to(cr_, step.at.x1, step.at.y1);
            path_pending_ = true;
        }
    }

    void fill(const Item& it) {
        if (it.count < 3) return;
        const float* p = points_.data() + it.first;  // first: index of the first x
        for (std::uint32_t i = 0; i < it.count; ++i) {
            double x = px(p[2 * i]);
            double y = py(p[2 * i + 1]);
            if (!std::isfinite(x) || !std::isfinite(y)) {
                cairo_new_path(cr_);
                return;
            }
            x = std::fmin(kPixelLimit, std::fmax(-kPixelLimit, x));
            y = std::fmin(kPixelLimit, std::fmax(-kPixelLimit, y));
            if (i == 0)
                cairo_move_to(cr_, x, y);
            else
                cairo_line_to(cr_, x, y);
        }
        cairo_close_path(cr_);
        set_source();
        // Without antialiasing: adjacent cells of one colour show no seams,
        // and many small fills stay fast.
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
        cairo_fill(cr_);
    }

    void text(const Item& it) {
        const std::string s = texts_.substr(it.first, it.count);
        if (s.empty()) return;
        // A text longer than the prompt strip is cut at the strip's end.
        double x, y, w, h;
        window_rect(0, 0, 6000, 200, x, y, w, h);
        cairo_save(cr_);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_clip(cr_);
        cairo_set_source_rgb(cr_, 0.0, 0.0, 0.0);
        cairo_select_font_face(cr_, kPromptFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr_, font_px());
        cairo_move_to(cr_, wx(it.a), wy(it.b));
        cairo_show_text(cr_, s.c_str());
        cairo_restore(cr_);
    }

    void free_surfaces() {
        if (wrap_) sdl().SDL_FreeSurface(wrap_);
        if (cr_) cairo_destroy(cr_);
        if (surf_) cairo_surface_destroy(surf_);
        wrap_ = nullptr;
        cr_ = nullptr;
        surf_ = nullptr;
    }

    // A fresh white picture at the window's size, with the list drawn again.
    void rebuild() {
        free_surfaces();
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w_);
        if (pixels_ && stride > 0 && static_cast<std::size_t>(stride) * static_cast<std::size_t>(h_) <= pixel_bytes_)
            surf_ = cairo_image_surface_create_for_data(pixels_.get(), CAIRO_FORMAT_RGB24, w_, h_, stride);
        else  // a window larger than the screen
            surf_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w_, h_);
        cr_ = cairo_create(surf_);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_BEVEL);
        cairo_set_source_rgb(cr_, 1.0, 1.0, 1.0);
        cairo_paint(cr_);
        colour_ = 0;
        width_ = 10;
        pen_.reset(px(0.0f), py(0.0f), false);
        path_pending_ = false;
        for (const Item& it : items_) apply(it);
        stroke_pending();
        cairo_surface_flush(surf_);
        wrap_ = sdl().SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(surf_), w_, h_, 32,
                                                   cairo_image_surface_get_stride(surf_), SDL_PIXELFORMAT_RGB888);
    }

    void present() {
        if (!win_) return;
        int w = 0, h = 0;
        sdl().SDL_GetWindowSize(win_, &w, &h);
        if (w != w_ || h != h_) {
            w_ = w;
            h_ = h;
            rebuild();
        }
        SDL_Surface* ws = sdl().SDL_GetWindowSurface(win_);
        if (!ws || !wrap_) return;
        cairo_surface_flush(surf_);
        sdl().SDL_UpperBlit(wrap_, nullptr, ws, nullptr);
        sdl().SDL_UpdateWindowSurface(win_);
        cairo_surface_mark_dirty(surf_);
    }

    SDL_Window* win_ = nullptr;
    std::uint32_t id_ = 0;
    int w_ = 0, h_ = 0;
    cairo_surface_t* surf_ = nullptr;
    cairo_t* cr_ = nullptr;
    SDL_Surface* wrap_ = nullptr;
    miscli::LargeBlock<unsigned char> pixels_;
    std::size_t pixel_bytes_ = 0;

    std::vector<Item> items_;
    std::vector<float> points_;
    std::string texts_;

    std::uint32_t colour_ = 0;
    int width_ = 10;
    // The pen in pixels. Far-off points are cut at kPixelLimit; a line
    // continues the path only while the path ends at the pen.
    PenPath pen_{{.limit = kPixelLimit,
                  .moves = PenPath::Moves::before_lines,
                  .go_on = PenPath::GoOn::from_pen}};
    bool path_pending_ = false;  // lines added to the path, not yet stroked

    // The last key pressed in this window, until its release: its key code,
    // or kTextToCome while its character has not arrived.
    struct Held {
        SDL_Scancode scancode;
        int key;
    };
    std::optional<Held> held_;
};

}  // namespace

namespace {

// The font lookup of the prompt text costs tens of milliseconds the first
// time: done here, with the display, rather than with the first picture.
void load_prompt_font() {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(s);
    cairo_select_font_face(cr, kPromptFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12.0);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "(H)ardcopy", &e);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

}  // namespace

std::unique_ptr<WindowKit> make_sdl_kit() {
    if (!init_video()) return nullptr;
    load_prompt_font();
    return std::make_unique<SdlKit>();
}

}  // namespace qpl
