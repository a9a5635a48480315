// tavik-camsim: a simulated camera for the demo, scripts and people without
// a camera. Prints one line per listener ("camsim: http 127.0.0.1:PORT") and
// runs until SIGINT or SIGTERM. It only ever answers peers that connect.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "address_text.h"
#include "args.h"
#include "camsim/camsim.h"
#include "camsim/datagram_camera.h"
#include "camsim/datagram_config.h"
#include "camsim/family4xx_camera.h"
#include "camsim/multicast_camera.h"

namespace {

// Printed verbatim by --help. The text is not tied to the option chain in main, so a new or
// renamed option has to be entered in both places. The program test looks for "--http-port" in it.
const char kHelp[] = R"(usage: tavik-camsim [options] [JPEG FILE...]

A simulated network camera. Listens on 127.0.0.1 unless told otherwise and
prints one line per listener, e.g. "camsim: http 127.0.0.1:40123".

Listeners
  --mode http|tcp|http-old-block   which camera to be (default http)
  --http-port N        HTTP port (default 0: any free port)
  --tcp-port N         TCP-mode port (default 0); given with --mode http, a
                       TCP-mode listener runs as well
  --bind ADDR          IPv4 address to listen on (default 127.0.0.1)
  --datagram-port N    also answer camera datagrams (search, set-up, device
                       commands, configuration) on this UDP port; viewers use
                       62976. Answers go only to the sender.
  --family4xx-port N   also run a 4XX-series camera: its frame server on this
                       port (0: any free port)
  --family4xx-web-port N  the 4XX camera's web-form server port (default 0);
                       either option starts the 4XX camera
  --multicast          also answer the multicast protocol (search, password
                       check, set address) on group 224.0.0.1 port 13579.
                       Its answers go to the group on the interface's network:
                       use it only where that is wanted
  --multicast-interface ADDR  the local IPv4 address whose interface joins
                       the group and sends the answers (default: the system's
                       choice)
Identity and users
  --name TEXT  --location TEXT  --model TEXT
  --mac MAC            MAC address: 00:50:C2:01:02:03 or 0.80.194.1.2.3
  --ip A.B.C.D         address reported in the device record (default 127.0.0.1)
  --user NAME:PASS[:PRIV]  an account (repeatable; replaces admin:admin:1)
  --no-auth            accept requests without credentials
  --clock "YYYY-MM-DD hh:mm:ss"  set the camera clock (default: host UTC)
Video
  --size WxH           test-pattern size (default 320x240)
  --fps N              pictures per second on /VIDEO.CGI (default 10)
  --grey               grey test pattern
  --jpeg FILE          send this JPEG file (repeatable; cycled) instead
  --boundary TEXT      multipart boundary (default camsimboundary)
  --omit-image-email   state line without &ImageEmail=
TCP mode
  --greeting open|challenge|skip|refuse   (default open)
  --frame-rate N       frame-rate value in the greeting (default 0)
  --refuse-outputs     answer output switches with 0502
  --selector-bit N     selector bit of the challenge login (default 0)
Faults
  --refuse             close every connection at accept
  --delay-ms N         wait N ms before the first byte of an answer
  --close-after N      cut answers after N bytes
  --garbage            answer binary noise
  --no-header-end      answer a header that never ends
  --keep-open          leave the connection open after answering
  --video-401          401 on /VIDEO.CGI whatever the credentials
  --stall-after N      stop the picture stream after N parts, keep it open
  --drop-after N       close the picture stream mid-part after N parts
  --wrong-boundary     delimit parts with another boundary text
  --no-part-length     parts without Content-length
  --oversized N        pad every picture to N bytes
  --damaged-every N    pictures N, 2N, ... of a connection carry a second
                       start-of-image marker (no decoder takes them)
  --help, -h           this text
  --version            the program's version
Options take their value as --opt VALUE or --opt=VALUE.
)";

// Reads exactly n decimal fields with a dot between neighbours. With n = 4, "10.0.0" fails because
// the third field is followed by the end of the text, and "1.2.3.4.5" fails because the fourth is
// followed by a dot. Fields are stored as they are read, so after a false return out may be partly
// overwritten; the caller here exits in that case.
bool ParseDotted(const std::string& text, uint8_t* out, int n) {
  int got = 0;
  const char* p = text.c_str();
  while (got < n) {
    char* end;
    long v = std::strtol(p, &end, 10);
    // end == p means strtol found no number, as at the second field of "1..2". The range is
    // checked on the long, since 256 narrowed to uint8_t would turn into 0.
    if (end == p || v < 0 || v > 255) return false;
    out[got++] = static_cast<uint8_t>(v);
    if (got < n) {
      if (*end != '.') return false;
      p = end + 1;
    } else if (*end != '\0') {
      return false;
    }
  }
  return true;
}

// Ends the process with code 2, which the program test expects for bad options. As it does not
// return, callers use their values right after the check without an else. std::exit does not
// unwind main, so the destructors of main's locals don't run.
[[noreturn]] void Fail(const std::string& msg) {
  std::cerr << "tavik-camsim: " << msg << "\n(--help lists the options)\n";
  std::exit(2);
}

// Accepts v if the entire text is a number within lo..hi, both included. "12ms" stops at the 'm'
// and fails; "" needs its own test because strtol then stops at the terminator as if it had read
// everything. An overflowing number is clamped by strtol to a limit of long, which lies outside
// the ranges used here.
int ToInt(const std::string& flag, const std::string& v, int lo, int hi) {
  char* end;
  long n = std::strtol(v.c_str(), &end, 10);
  if (v.empty() || *end || n < lo || n > hi) Fail("bad value for " + flag + ": " + v);
  return static_cast<int>(n);
}

}  // namespace

// Works in two phases: the loop fills plain option structs, then the listeners are built from
// them. No port is opened until the whole command line has been accepted, so a late --bind still
// applies to an earlier --datagram-port. When an option with a single value is repeated, the last
// one wins.
int main(int argc, char** argv) {
  camsim::CameraState::Options st;
  camsim::HttpOptions http;
  camsim::TcpOptions tcp;
  camsim::Faults faults;
  std::string mode = "http";
  // Kept apart from tcp.port because 0 is a valid request (any free port) and can't double as "not
  // given".
  bool tcp_port_given = false;
  // Empty means no UDP listener; a stored 0 asks for a free port.
  std::optional<uint16_t> datagram_port;
  std::optional<camsim::Family4xxOptions> f4xx;
  std::vector<camsim::User> users;

  bool multicast = false;
  // The IPv4 wildcard address leaves the choice of interface to the system, the default the help
  // text promises.
  std::string multicast_interface = "0.0.0.0";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // --opt=VALUE as well as --opt VALUE.
    std::optional<std::string> inline_value;
    // Splits at the first '=', so "--name=a=b" gives the value "a=b". Arguments without the
    // leading "--" stay whole, which lets a picture file be called "a=b.jpg".
    if (size_t eq = a.find('='); a.starts_with("--") && eq != std::string::npos) {
      inline_value = a.substr(eq + 1);
      a.resize(eq);
    }
    // Yields the option's value and consumes it: either the inline one, or the next argument by
    // advancing i. Call it once per option, as a second call would take the following argument.
    // Clearing inline_value is what tells the check at the end of the loop that the value was
    // used.
    auto value = [&]() -> std::string {
      if (inline_value) {
        std::string v = *inline_value;
        inline_value.reset();
        return v;
      }
      if (i + 1 >= argc) Fail(a + " needs a value");
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::cout << kHelp;
      return 0;
    } else if (a == "--version") {
      tools::PrintVersion("tavik-camsim");
      return 0;
    } else if (a == "--multicast") {
      multicast = true;
    } else if (a == "--multicast-interface") {
      multicast_interface = value();
      if (!tools::IsIpv4(multicast_interface)) Fail("bad IPv4 address for --multicast-interface");
    } else if (a == "--mode") {
      mode = value();
      if (mode != "http" && mode != "tcp" && mode != "http-old-block") Fail("unknown mode " + mode);
    } else if (a == "--http-port") {
      http.port = static_cast<uint16_t>(ToInt(a, value(), 0, 65535));
    } else if (a == "--tcp-port") {
      tcp.port = static_cast<uint16_t>(ToInt(a, value(), 0, 65535));
      tcp_port_given = true;
    } else if (a == "--datagram-port") {
      datagram_port = static_cast<uint16_t>(ToInt(a, value(), 0, 65535));
    } else if (a == "--family4xx-port") {
      // Either 4XX option switches that camera on. The test keeps the second option from replacing
      // the struct and losing the port the first one stored.
      if (!f4xx) f4xx.emplace();
      f4xx->frame_port = static_cast<uint16_t>(ToInt(a, value(), 0, 65535));
    } else if (a == "--family4xx-web-port") {
      if (!f4xx) f4xx.emplace();
      f4xx->web_port = static_cast<uint16_t>(ToInt(a, value(), 0, 65535));
    } else if (a == "--bind") {
      // The 4XX camera and the UDP listener copy http.bind_address after the loop, so this one
      // option covers them too. Multicast has its own interface option.
      http.bind_address = tcp.bind_address = value();
    } else if (a == "--name") {
      st.identity.name = value();
    } else if (a == "--location") {
      st.identity.location = value();
    } else if (a == "--model") {
      st.identity.model = value();
    } else if (a == "--mac") {
      auto mac = tools::ParseMac(value());
      if (!mac) Fail("bad MAC (00:50:C2:01:02:03 or six decimal numbers with dots)");
      std::copy(mac->begin(), mac->end(), st.identity.mac.begin());
    } else if (a == "--ip") {
      if (!ParseDotted(value(), st.identity.ip.data(), 4)) Fail("bad IPv4 address");
    } else if (a == "--user") {
      std::string u = value();
      size_t c1 = u.find(':');
      // An empty name is refused, while an empty password ("op:") passes. Since the second colon
      // starts the privilege, a password can't contain one.
      if (c1 == std::string::npos || c1 == 0) Fail("--user wants NAME:PASS[:PRIV]");
      size_t c2 = u.find(':', c1 + 1);
      // For "op:pw:1" c1 is 2 and c2 is 5, so the password is the 5 - 2 - 1 = 2 characters from
      // index 3. Without a second colon it runs to the end of the text and the privilege stays 1.
      camsim::User user{u.substr(0, c1),
                        u.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1), 1};
      if (c2 != std::string::npos)
        user.privilege = static_cast<uint16_t>(ToInt(a, u.substr(c2 + 1), 0, 65535));
      // size() counts bytes, not letters: an accented letter in UTF-8 takes two or more of the 12.
      if (user.name.size() > 12 || user.password.size() > 8) Fail("names hold 12 bytes, passwords 8");
      users.push_back(user);
    } else if (a == "--no-auth") {
      st.require_auth = false;
    } else if (a == "--clock") {
      camsim::DateTime t;
      // The string value() returns is a temporary that lives to the end of this condition, long
      // enough for sscanf to read it. A result below 6 means a field was missing or not a number.
      if (std::sscanf(value().c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.date, &t.hour, &t.minute,
                      &t.second) != 6)
        Fail("--clock wants \"YYYY-MM-DD hh:mm:ss\"");
      st.clock = t;
      st.set_clock = true;
    } else if (a == "--size") {
      std::string v = value();
      if (std::sscanf(v.c_str(), "%dx%d", &http.video.width, &http.video.height) != 2)
        Fail("--size wants WxH");
    } else if (a == "--fps") {
      http.video.fps = ToInt(a, value(), 1, 100);
    } else if (a == "--grey") {
      http.video.grey = true;
    } else if (a == "--jpeg") {
      http.video.jpeg_files.push_back(value());
    } else if (a == "--boundary") {
      http.boundary = value();
      // A multipart boundary stands within a header line and on delimiter lines of its own; a line
      // break in it would split both.
      if (http.boundary.empty() || http.boundary.find_first_of("\r\n") != std::string::npos)
        Fail("bad boundary");
    } else if (a == "--omit-image-email") {
      http.omit_image_email = true;
    } else if (a == "--greeting") {
      std::string g = value();
      using G = camsim::TcpSettings::Greeting;
      if (g == "open")
        st.tcp.greeting = G::kOpen;
      else if (g == "challenge")
        st.tcp.greeting = G::kChallenge;
      else if (g == "skip")
        st.tcp.greeting = G::kSkip;
      else if (g == "refuse")
        st.tcp.greeting = G::kRefuse;
      else
        Fail("unknown greeting " + g);
    } else if (a == "--frame-rate") {
      st.tcp.frame_rate = static_cast<uint16_t>(ToInt(a, value(), 0, 65535));
    } else if (a == "--refuse-outputs") {
      st.tcp.refuse_outputs = true;
    } else if (a == "--selector-bit") {
      st.tcp.selector_bit = ToInt(a, value(), 0, 3);
    } else if (a == "--refuse") {
      faults.refuse = true;
    } else if (a == "--delay-ms") {
      faults.delay_ms = ToInt(a, value(), 0, 600000);
    } else if (a == "--close-after") {
      faults.close_after_bytes = ToInt(a, value(), 0, 1 << 30);
    } else if (a == "--garbage") {
      faults.garbage = true;
    } else if (a == "--no-header-end") {
      faults.no_header_end = true;
    } else if (a == "--keep-open") {
      faults.keep_open = true;
    } else if (a == "--video-401") {
      faults.video_unauthorized = true;
    } else if (a == "--stall-after") {
      faults.stall_after_frames = ToInt(a, value(), 0, 1 << 30);
    } else if (a == "--drop-after") {
      faults.drop_after_frames = ToInt(a, value(), 0, 1 << 30);
    } else if (a == "--wrong-boundary") {
      faults.wrong_boundary = true;
    } else if (a == "--no-part-length") {
      faults.no_part_length = true;
    } else if (a == "--oversized") {
      // The limit 1 << 24 is 16777216 bytes (16 MiB) a picture.
      faults.oversized_part = static_cast<size_t>(ToInt(a, value(), 0, 1 << 24));
    } else if (a == "--damaged-every") {
      // Starts at 1, which damages every picture; 0 would give no usable interval.
      faults.damaged_every = ToInt(a, value(), 1, 1 << 30);
    } else if (!a.empty() && a[0] != '-') {
      // An empty argument or a lone "-" does not match here and ends as an unknown option.
      http.video.jpeg_files.push_back(a);  // bare arguments are JPEG files to send
    } else {
      Fail("unknown option " + a);
    }
    // Still set when the branch above did not call value(), so "--grey=1" is refused instead of
    // its value being silently dropped. By now a holds just "--grey", which is what the message
    // names.
    if (inline_value) Fail(a + " takes no value");
  }
  // Accounts from the command line replace the default list as a whole; without --user the list in
  // Options stays.
  if (!users.empty()) st.users = users;
  http.old_block = mode == "http-old-block";
  // Copied after the loop so that fault and video options count wherever they stand on the command
  // line, and apply to the HTTP and the TCP listener alike.
  http.faults = tcp.faults = faults;
  tcp.video = http.video;

  // Signals are taken by sigwait below; block them before any thread starts.
  sigset_t sigs;
  sigemptyset(&sigs);
  sigaddset(&sigs, SIGINT);
  sigaddset(&sigs, SIGTERM);
  // Threads inherit this mask from their creator. With a thread that left the signals unblocked,
  // the default action could end the process before the stop sequence below. A signal that arrives
  // during start-up stays pending until sigwait takes it.
  pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
  // Writing to a connection the peer has closed then fails with EPIPE instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);

  std::shared_ptr<camsim::FrameSource> frames;
  try {
    // One source serves both the HTTP and the TCP camera. An exception from it goes through Fail,
    // so it ends with code 2 like a bad option.
    frames = std::make_shared<camsim::FrameSource>(http.video);
  } catch (const std::exception& e) {
    Fail(e.what());
  }
  // One state is given to the HTTP, TCP, datagram and multicast parts, so they present the same
  // camera. It is declared before them and so outlives them, as locals are destroyed in reverse
  // order; the last two get a plain reference and depend on that.
  auto state = std::make_shared<camsim::CameraState>(st);
  std::unique_ptr<camsim::HttpCamera> http_cam;
  std::unique_ptr<camsim::TcpCamera> tcp_cam;
  std::unique_ptr<camsim::DatagramCamera> udp_cam;
  std::unique_ptr<camsim::DatagramConfig> udp_config;
  std::unique_ptr<camsim::Family4xxCamera> f4xx_cam;
  try {
    // "http-old-block" is an HTTP camera too, so just "tcp" leaves this listener out.
    if (mode != "tcp") {
      http_cam = std::make_unique<camsim::HttpCamera>(state, http, frames);
      // Prints the port the camera reports, not the option, which may be 0. Scripts may read these
      // lines by position, as the program test does: http, tcp, 4XX, udp, multicast. Keep that
      // order.
      std::printf("camsim: http %s:%u\n", http.bind_address.c_str(), http_cam->port());
    }
    if (mode == "tcp" || tcp_port_given) {
      tcp_cam = std::make_unique<camsim::TcpCamera>(state, tcp, frames);
      std::printf("camsim: tcp %s:%u\n", tcp.bind_address.c_str(), tcp_cam->port());
    }
  } catch (const std::exception& e) {
    Fail(e.what());
  }
  if (f4xx) {
    f4xx->bind_address = http.bind_address;
    // The fault options reach the 4XX camera through its web_faults alone.
    f4xx->web_faults = faults;
    try {
      f4xx_cam = std::make_unique<camsim::Family4xxCamera>(*f4xx);
    } catch (const std::exception& e) {
      Fail(e.what());
    }
    std::printf("camsim: 4xx-frames %s:%u\n", f4xx->bind_address.c_str(), f4xx_cam->frame_port());
    std::printf("camsim: 4xx-web %s:%u\n", f4xx->bind_address.c_str(), f4xx_cam->web_port());
  }
  if (datagram_port) {
    camsim::DatagramCamera::Options uo;
    uo.bind_address = http.bind_address;
    uo.port = *datagram_port;
    udp_cam = std::make_unique<camsim::DatagramCamera>(*state, uo);
    // Made before Start() so that it is in place when the port opens. Declared after udp_cam, it
    // is also destroyed before the object it was given.
    udp_config = std::make_unique<camsim::DatagramConfig>(*udp_cam, *state);
    // Start() reports failure by its return value, where the cameras above throw from their
    // constructors.
    if (!udp_cam->Start())
      Fail("cannot bind UDP " + http.bind_address + ":" + std::to_string(*datagram_port));
    std::printf("camsim: udp %s:%u\n", http.bind_address.c_str(), udp_cam->port());
  }
  std::unique_ptr<camsim::MulticastCamera> mcast;
  if (multicast) {
    camsim::MulticastCamera::Options mo;
    mo.interface_address = multicast_interface;
    mcast = std::make_unique<camsim::MulticastCamera>(*state, mo);
    if (!mcast->Start()) Fail("cannot join the multicast group 224.0.0.1 on " + multicast_interface);
    std::printf("camsim: multicast 224.0.0.1:13579 on %s\n", multicast_interface.c_str());
  }
  // Standard output is fully buffered when it is a pipe. Without the flush a script would wait for
  // the port lines while this thread sleeps in sigwait.
  std::fflush(stdout);

  int sig = 0;
  // Sleeps here for the whole run while the cameras work. The set holds two signals, so whatever
  // isn't SIGINT below is SIGTERM.
  sigwait(&sigs, &sig);
  std::fprintf(stderr, "camsim: stopping (%s)\n", sig == SIGINT ? "SIGINT" : "SIGTERM");
  // Stops in the reverse order of starting; the 4XX camera is stopped by destroying it. Returning
  // from main, not dying of the signal, gives the exit code 0 that the test checks.
  if (mcast) mcast->Stop();
  if (udp_cam) udp_cam->Stop();
  f4xx_cam.reset();
  if (tcp_cam) tcp_cam->Stop();
  if (http_cam) http_cam->Stop();
  return 0;
}
