// tavik-view: a live viewer window that hosts the control. The control draws
// each picture into its window surface from the stream thread; this program
// shows that surface with SDL2, pumps the control's window messages and turns
// keys into property changes.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/gif89a3.h"
#include "platform/com/bstr.h"
#include "platform/com/codepage.h"
#include "platform/gdi/window_surface.h"
#include "platform/sys/clock.h"
#include "platform/win/window.h"
#include "png_writer.h"
#include "tavik/version.h"

namespace {

constexpr const char kUsage[] =
    "usage: tavik-view --host ADDRESS [options]\n"
    "  --host ADDRESS     camera address (name or dotted IP, optionally :port)\n"
    "  --port N           camera port (default 8481)\n"
    "  --user NAME        camera user\n"
    "  --password TEXT    camera password\n"
    "  --tcp-mode N       camera kind (1 HTTP, 0 TCP protocol); skips the probe\n"
    "  --width N --height N  picture size on screen (default 320 x 240)\n"
    "  --screenshot FILE  after --frames pictures, write the window to FILE (PNG) and quit\n"
    "  --frames N         pictures to wait for before the screenshot (default 10)\n"
    "  --timeout S        give up after S seconds (with --screenshot; default 20)\n"
    "  --keys TEXT        press these keys first (for scripts and tests), e.g. --keys md\n"
    "  --version          the program's version\n"
    "keys: r rotate, m mirror, d date stamp, s snapshot (file named on stdout), q/Esc quit\n";

struct Options {
  std::string host, user, password, screenshot, keys;
  int port = 8481, tcp_mode = -1, width = 320, height = 240, frames = 10, timeout_s = 20;
};

bool ParseInt(const char* s, int* out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!s[0] || *end) return false;
  *out = int(v);
  return true;
}

// 0: run, 1: exit with success (help), 2: usage error.
int Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 1;
    }
    if (a == "--version") {
      std::printf("tavik-view %s\n", TAVIK_VERSION_STRING);
      return 1;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "tavik-view: %s needs a value\n%s", a.c_str(), kUsage);
      return 2;
    }
    const char* v = argv[++i];
    bool ok = true;
    if (a == "--host")
      o->host = v;
    else if (a == "--user")
      o->user = v;
    else if (a == "--password")
      o->password = v;
    else if (a == "--screenshot")
      o->screenshot = v;
    else if (a == "--keys")
      o->keys = v;
    else if (a == "--port")
      ok = ParseInt(v, &o->port);
    else if (a == "--tcp-mode")
      ok = ParseInt(v, &o->tcp_mode);
    else if (a == "--width")
      ok = ParseInt(v, &o->width);
    else if (a == "--height")
      ok = ParseInt(v, &o->height);
    else if (a == "--frames")
      ok = ParseInt(v, &o->frames);
    else if (a == "--timeout")
      ok = ParseInt(v, &o->timeout_s);
    else
      ok = false;
    if (!ok) {
      std::fprintf(stderr, "tavik-view: bad option %s %s\n%s", a.c_str(), v, kUsage);
      return 2;
    }
  }
  if (o->host.empty() || o->width <= 0 || o->height <= 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return 0;
}

void PutText(CGif89a3& c, HRESULT (CGif89a3::*put)(BSTR), const std::string& text) {
  BSTR b = com::AnsiToBstr(text);
  (c.*put)(b);
  SysFreeString(b);
}

// The camera target: with --tcp-mode the kind is given and nothing is probed.
void Aim(CGif89a3& c, const Options& o) {
  c.put_RemotePort(o.port);
  if (o.tcp_mode >= 0) {
    std::string host = o.host;
    if (auto colon = host.rfind(':'); colon != std::string::npos) {
      c.conn.RemotePort = std::atoi(host.c_str() + colon + 1);
      host.resize(colon);
    }
    c.conn.RemoteHost.set(o.host);
    c.conn.m_sHostName.set(host);
    c.conn.ProxyFlag = 0;
    c.put_TCPMode(o.tcp_mode);
  } else {
    PutText(c, &CGif89a3::put_RemoteHost, o.host);
  }
  PutText(c, &CGif89a3::put_UserName, o.user);
  PutText(c, &CGif89a3::put_Password, o.password);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (int rc = Parse(argc, argv, &o); rc != 0) return rc == 1 ? 0 : 2;

  // Plain software drawing into the X window: no GL context (and no GL
  // driver threads) for a window that only shows a bitmap.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "tavik-view: no display: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("tavik-view", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                      SDL_TEXTUREACCESS_STREAMING, o.width, o.height)
                                  : nullptr;
  if (!texture) {
    std::fprintf(stderr, "tavik-view: %s\n", SDL_GetError());
    return 1;
  }

  int exit_code = 0;
  {
    win::HWND control_window = win::CreateWindow();
    win::HWND host_window = win::CreateWindow();
    auto surface = gdi::CreateWindowSurface(control_window, o.width, o.height);
    CGif89a3 control;
    control.put_PreviewWidth(o.width);
    control.put_PreviewHeight(o.height);
    control.put_MainhWnd(host_window);
    control.AttachWindow(control_window);
    Aim(control, o);
    // Scripted keys go through the event queue like typed ones.
    for (char k : o.keys) {
      SDL_Event key{};
      key.type = SDL_KEYDOWN;
      key.key.keysym.sym = SDL_Keycode(k);
      SDL_PushEvent(&key);
    }
    control.Play();

    uint64_t seen = 0, pictures = 0;
    int snapshot = 0;
    uint32_t started = sys::GetTickCount(), title_at = started;
    std::vector<uint32_t> pixels;
    bool quit = false, redraw = true;
    while (!quit) {
      SDL_Event ev;
      while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_QUIT) quit = true;
        if (ev.type == SDL_WINDOWEVENT) redraw = true;
        if (ev.type != SDL_KEYDOWN) continue;
        LONG v = 0;
        switch (ev.key.keysym.sym) {
          case SDLK_q:
          case SDLK_ESCAPE:
            quit = true;
            break;
          case SDLK_r:
            control.get_RotateAngle(&v);
            control.put_RotateAngle((v + 90) % 360);
            break;
          case SDLK_m:
            control.get_Mirror(&v);
            control.put_Mirror(v == 1 ? 0 : 1);
            break;
          case SDLK_d:
            control.get_DisplayDateMode(&v);
            control.put_DisplayDateMode((v + 1) % 3);
            break;
          case SDLK_s: {
            std::string name = "tavik-snapshot-" + std::to_string(++snapshot) + ".jpg";
            BSTR b = com::AnsiToBstr(name);
            control.Capture(b, &v);
            SysFreeString(b);
            std::printf("snapshot requested: %s\n", name.c_str());
            std::fflush(stdout);
            break;
          }
          default:
            break;
        }
      }
      // The control's own messages (the redraw at the end of a stream) and
      // its notifications to the host.
      while (auto m = win::GetMessage(control_window, 0))
        control.WindowProc(m->message, m->wParam, m->lParam);
      while (auto m = win::GetMessage(host_window, 0)) {
        if (m->message == win::WM_USER + 2) std::printf("snapshot written\n");
        if (m->message == win::WM_USER) std::printf("notification %ld\n", long(m->lParam));
        std::fflush(stdout);
      }

      // Sleeps until the control draws (or 30 ms pass, to look at the keys).
      uint64_t frame = surface->WaitForFrame(seen, 30);
      if (frame != seen) {
        int32_t w = 0, h = 0;
        seen = surface->CopyOut(&pixels, &w, &h);
        if (w == o.width && h == o.height) SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
        ++pictures;
        redraw = true;
      }
      if (redraw) {
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        redraw = false;
      }

      uint32_t now = sys::GetTickCount();
      if (now - title_at >= 1000) {
        double rate = 0;
        control.get_FrameRate(&rate);
        char title[128];
        std::snprintf(title, sizeof title, "tavik-view %s - %.1f fps", o.host.c_str(), rate);
        SDL_SetWindowTitle(window, title);
        title_at = now;
      }
      if (!o.screenshot.empty()) {
        // Pictures drawn by the pipeline, not counting the first (blank) surface.
        if (pictures > uint64_t(o.frames)) {
          std::vector<uint32_t> shot(size_t(o.width) * size_t(o.height));
          if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, shot.data(), o.width * 4) !=
                  0 ||
              !view::WritePng(o.screenshot, shot, o.width, o.height)) {
            std::fprintf(stderr, "tavik-view: cannot write %s\n", o.screenshot.c_str());
            exit_code = 1;
          } else {
            std::printf("screenshot written: %s\n", o.screenshot.c_str());
          }
          quit = true;
        } else if (now - started > uint32_t(o.timeout_s) * 1000u) {
          std::fprintf(stderr, "tavik-view: only %llu pictures in %d s\n", (unsigned long long)pictures,
                       o.timeout_s);
          exit_code = 1;
          quit = true;
        }
      }
    }
    control.Stop();
    control.DetachWindow();
    gdi::DestroyWindowSurface(control_window);
    win::DestroyWindow(control_window);
    win::DestroyWindow(host_window);
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return exit_code;
}
