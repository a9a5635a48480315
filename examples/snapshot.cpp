// Takes the next picture of a camera and writes it to a JPEG file.
//   snapshot HOST[:PORT] PASSWORD FILE.jpg
#include <tavik/camera.h>

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 4) return std::fprintf(stderr, "usage: snapshot HOST[:PORT] PASSWORD FILE.jpg\n"), 2;
  tavik::Camera camera;
  if (tavik::Status s = camera.Open({.host = argv[1], .password = argv[2]}); !s.ok())
    return std::fprintf(stderr, "snapshot: %s\n", s.message().c_str()), 1;
  tavik::Result<std::vector<uint8_t>> jpeg = camera.Snapshot();
  if (!jpeg.ok()) return std::fprintf(stderr, "snapshot: %s\n", jpeg.status().message().c_str()), 1;
  std::ofstream out(argv[3], std::ios::binary);
  out.write(reinterpret_cast<const char*>(jpeg->data()), std::streamsize(jpeg->size()));
  if (!out.flush()) return std::fprintf(stderr, "snapshot: cannot write %s\n", argv[3]), 1;
  std::printf("%s: %zu bytes\n", argv[3], jpeg->size());
  return 0;
}
