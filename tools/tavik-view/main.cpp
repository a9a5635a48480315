// tavik-view: a live viewer window over a tavik::Camera. The camera runs on
// its own thread (camera_worker.h); this thread shows its pictures with SDL2,
// draws the status line, and turns keys into view changes.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "camera_worker.h"
#include "overlay.h"
#include "png_writer.h"
#include "view_options.h"

namespace {

using Clock = std::chrono::steady_clock;

// SDL falls back to drivers that show nothing (offscreen, a console's
// framebuffer): a viewer without a display says so and ends at once.
bool OpenDisplay(std::string* why) {
  // A driver named by the user is taken as it is, even one that shows nothing, such as SDL's
  // "dummy"; both display checks are then skipped.
  const bool chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
  if (!chosen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    *why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  // Plain software drawing: no GL context for a window that only shows a bitmap.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *why = std::string("no display: ") + SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  // SDL_Init can succeed on a driver without a visible window, so success alone does not prove
  // there is a display.
  if (!chosen && (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0))) {
    *why = std::string("no display (only the '") + (driver ? driver : "?") + "' video driver)";
    // main returns without SDL_Quit when this function fails, so the successful SDL_Init is undone
    // here.
    SDL_Quit();
    return false;
  }
  return true;
}

// The SDL objects of the window; the texture follows the canvas size.
struct Screen {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int tex_w = 0, tex_h = 0;

  // Goes from the dependent object to its owner: texture, renderer, window. It needs SDL still
  // running, which is why main keeps the Screen in an inner block.
  ~Screen() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
  }
  // Expects w * h * 3 bytes with no padding between rows. The texture is reused until the size
  // changes, for instance when a 320x240 picture is turned to 240x320.
  bool Show(const std::vector<uint8_t>& bgr, int w, int h) {
    if (w != tex_w || h != tex_h) {
      if (texture) SDL_DestroyTexture(texture);
      // BGR24 means the bytes lie in memory as B, G, R, the order of Picture::bgr.
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, w, h);
      tex_w = w, tex_h = h;
      SDL_RenderSetLogicalSize(renderer, w,
                               h);  // keeps the picture's shape: letterboxed when the window differs
    }
    if (!texture) return false;
    SDL_UpdateTexture(texture, nullptr, bgr.data(), w * 3);
    // Clearing to black also paints the bars beside a picture whose shape differs from the
    // window's.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    return true;
  }
  // Reads back what was rendered, at the renderer's output size, so the status line and the bars
  // are included. The pixels are requested as RGB, unlike the canvas.
  bool Screenshot(const std::string& path, std::string* error) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3) != 0) {
      *error = SDL_GetError();
      return false;
    }
    return view::WritePng(path, rgb, w, h, error);
  }
};

// The window takes the picture's shape: its own size (or the size asked
// for), turned when the picture is.
void FitWindow(SDL_Window* window, const view::Options& o, int pic_w, int pic_h) {
  int w = o.width ? o.width : pic_w, h = o.height ? o.height : pic_h;
  // Example: 640x480 was asked for and the picture is 240x320. One is wide and the other tall, so
  // the window becomes 480x640. A square picture has no orientation and leaves the size alone.
  if ((w > h) != (pic_w > pic_h) && pic_w != pic_h) std::swap(w, h);
  int now_w = 0, now_h = 0;
  SDL_GetWindowSize(window, &now_w, &now_h);
  if (now_w != w || now_h != h) SDL_SetWindowSize(window, w, h);
}

}  // namespace

int main(int argc, char** argv) {
  view::Options o;
  // Parse's 0 means carry on and 1 a finished run that counts as success; other values end with
  // code 2.
  if (int rc = view::Parse(argc, argv, &o); rc != 0) return rc == 1 ? 0 : 2;
  std::string why;
  if (!OpenDisplay(&why)) {
    std::fprintf(stderr, "tavik-view: %s\n", why.c_str());
    return 1;
  }
  int exit_code = 0;
  {
    // The block ends before SDL_Quit, so the window objects are destroyed while SDL still runs.
    // The worker is declared after the Screen and is therefore joined first.
    Screen screen;
    const int start_w = o.width ? o.width : 320, start_h = o.height ? o.height : 240;
    screen.window = SDL_CreateWindow("tavik-view", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, start_w,
                                     start_h, SDL_WINDOW_RESIZABLE);
    screen.renderer = screen.window ? SDL_CreateRenderer(screen.window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!screen.renderer) {
      std::fprintf(stderr, "tavik-view: cannot open a window: %s\n", SDL_GetError());
      SDL_Quit();
      return 1;
    }
    // This thread's own copy of the view. Keys change it here and pass it on whole with SetView,
    // so the worker's copy need not be read back.
    tavik::ViewSettings settings;
    view::CameraWorker worker(o.target, settings, o.snapshot_dir);
    for (char k : o.keys) {  // scripted keys go through the event queue like typed ones
      SDL_Event key{};
      key.type = SDL_KEYDOWN;
      // SDL's key codes for letters equal their lower-case ASCII values, so the character can be
      // used directly.
      key.key.keysym.sym = SDL_Keycode(k);
      SDL_PushEvent(&key);
    }

    view::Picture picture;
    // Counts the pictures this loop picked up; one that was replaced between two passes isn't
    // included.
    uint64_t pictures = 0;
    bool quit = false, status_shown = true, redraw = true;
    const auto started = Clock::now();
    auto title_at = started;
    std::vector<uint8_t> canvas;
    while (!quit) {
      SDL_Event ev;
      while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_QUIT) quit = true;
        if (ev.type == SDL_WINDOWEVENT) redraw = true;
        if (ev.type != SDL_KEYDOWN) continue;
        switch (ev.key.keysym.sym) {
          case SDLK_q:
          case SDLK_ESCAPE:
            quit = true;
            break;
          case SDLK_r:
            // Steps through 90, 180, 270 and back to 0.
            settings.rotate = (settings.rotate + 90) % 360;
            worker.SetView(settings);
            break;
          case SDLK_m:
            settings.mirror = !settings.mirror;
            worker.SetView(settings);
            break;
          case SDLK_d:
            // Cycles through the values 0, 1 and 2.
            settings.date_stamp = tavik::DateStamp((int(settings.date_stamp) + 1) % 3);
            worker.SetView(settings);
            break;
          case SDLK_s:
            worker.TakeSnapshot();
            break;
          case SDLK_h:
            status_shown = !status_shown;
            redraw = true;
            break;
          default:
            break;
        }
      }
      // Passing the sequence of the picture already held avoids copying the same one again.
      if (worker.TakePicture(picture.sequence, &picture)) {
        ++pictures;
        redraw = true;
        FitWindow(screen.window, o, picture.width, picture.height);
      }
      const view::Condition cond = worker.condition();
      const auto now = Clock::now();
      // Once a second the title is renewed and a redraw forced, so the state and frame rate stay
      // current even when no pictures arrive. snprintf cuts a long host name to fit.
      if (now - title_at >= std::chrono::seconds(1)) {
        char title[160];
        std::snprintf(title, sizeof title, "tavik-view %s - %.1f fps - %s", o.target.host.c_str(),
                      cond.frame_rate, cond.state.c_str());
        SDL_SetWindowTitle(screen.window, title);
        title_at = now;
        redraw = true;  // the status line's frame rate
      }
      if (redraw) {
        int w = picture.width, h = picture.height;
        if (w == 0) SDL_GetWindowSize(screen.window, &w, &h);  // no picture yet: a dark canvas for the status
        // Works on a copy because the status is drawn into the pixels. picture.bgr stays unmarked,
        // so hiding the status brings back what was beneath it.
        canvas = picture.width ? picture.bgr : std::vector<uint8_t>(size_t(w) * size_t(h) * 3, 0);
        // Until the first picture the status is shown even when switched off with h, as there is
        // nothing else to see.
        if (status_shown || picture.width == 0)
          view::DrawStatus(canvas, w, h,
                           view::StatusLines(cond.state, cond.cause, cond.frame_rate, (w - 4) / 7));
        screen.Show(canvas, w, h);
        redraw = false;
      }
      if (!o.screenshot.empty()) {
        const bool timed_out = now - started > std::chrono::seconds(o.timeout_s);
        // Strictly more than o.frames: with 10, the 11th picture triggers the shot. Show() has run
        // by then for a picture taken in this pass. On a timeout the shot is still written, but
        // the exit code becomes 1.
        if (pictures > uint64_t(o.frames) || timed_out) {
          std::string err;
          if (!screen.Screenshot(o.screenshot, &err)) {
            std::fprintf(stderr, "tavik-view: %s\n", err.c_str());
            exit_code = 1;
          } else {
            std::printf("screenshot written: %s\n", o.screenshot.c_str());
          }
          if (timed_out) {
            std::fprintf(stderr, "tavik-view: only %llu pictures in %d s\n", (unsigned long long)pictures,
                         o.timeout_s);
            exit_code = 1;
          }
          quit = true;
        }
      }
      // Holds the loop to at most about 66 passes a second instead of spinning on a processor
      // core.
      SDL_Delay(15);
    }
  }
  SDL_Quit();
  return exit_code;
}
