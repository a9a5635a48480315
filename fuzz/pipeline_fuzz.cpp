// The picture pipeline on damaged JPEG pictures (the input), each followed by
// a good picture on the same thread and the same scratch buffers, under
// display, rotation, mirror, stamp and motion settings the fuzzer chooses.
// Whatever the damaged picture did, the good one after it must be counted
// and shown: a decoder state broken by one picture shows here.
#include <fuzzer/FuzzedDataProvider.h>
#include <turbojpeg.h>

#include <atomic>
#include <memory>
#include <vector>

#include "check.h"
#include "platform/image/jpeg.h"
#include "session/pipeline_test_util.h"

namespace {

// A small picture of the given kind, made once.
std::vector<uint8_t> GoodJpeg(int pf, int samp) {
  const int w = 48, h = 32;
  std::vector<uint8_t> px(size_t(w) * h * tjPixelSize[pf]);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 13 ^ i / 7);
  tjhandle c = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long len = 0;
  std::vector<uint8_t> out;
  if (tjCompress2(c, px.data(), w, 0, h, pf, &buf, &len, samp, 80, 0) == 0) out.assign(buf, buf + len);
  tjFree(buf);
  tjDestroy(c);
  return out;
}

// The session's pipeline parts, its window and surface; the good pictures.
struct Rig : session::testing::Rig {
  Rig() : session::testing::Rig(64, 64) {}
  std::vector<std::vector<uint8_t>> good = {GoodJpeg(TJPF_BGR, TJSAMP_420), GoodJpeg(TJPF_GRAY, TJSAMP_GRAY),
                                            GoodJpeg(TJPF_BGR, TJSAMP_444)};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig rig;  // one thread, one set of buffers, for the whole run
  FuzzedDataProvider in(data, size);
  static constexpr int kAngles[] = {0, 90, 180, 270, 45, -30};
  rig.video.RotateAngle = kAngles[in.ConsumeIntegralInRange<size_t>(0, 5)];
  rig.video.Mirror = in.ConsumeBool();
  rig.video.DisplayDateMode = in.ConsumeIntegralInRange<int32_t>(0, 3);
  rig.video.PreviewWidth = in.ConsumeIntegralInRange<int32_t>(1, 64);
  rig.video.PreviewHeight = in.ConsumeIntegralInRange<int32_t>(1, 64);
  rig.motion.MotionDetectMode = in.ConsumeIntegralInRange<int32_t>(0, 7);  // no bit 8: it writes a file
  rig.motion.MotionSensitivity = in.ConsumeIntegralInRange<int32_t>(-100, 40);
  const std::vector<uint8_t>& good = rig.good[in.ConsumeIntegralInRange<size_t>(0, rig.good.size() - 1)];
  const std::vector<uint8_t> damaged = in.ConsumeRemainingBytes<uint8_t>();

  // Pictures this large only cost time; what they exercise, smaller ones do.
  image::JpegInfo info;
  if (image::ReadJpegInfo(damaged.data(), damaged.size(), &info) == image::Status::kOk &&
      int64_t(info.width) * info.height > (int64_t(1) << 21))
    return 0;

  for (int round = 0; round < 2; ++round) {
    session::RunPicturePipeline(rig.parts, damaged.data(), damaged.size(), rig.scratch);
    const int32_t counted = rig.video.m_nFrameCount.load();
    const uint64_t shown = rig.surface->frame();
    session::RunPicturePipeline(rig.parts, good.data(), good.size(), rig.scratch);
    FUZZ_CHECK(rig.video.m_nFrameCount.load() == (counted + 1 >= 65530 ? 0 : counted + 1));
    FUZZ_CHECK(rig.surface->frame() == shown + 1);
  }
  rig.Drain();
  return 0;
}
