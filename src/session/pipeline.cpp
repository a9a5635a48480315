#include "session/pipeline.h"

namespace session {

struct PipelineBuffers::Impl {};
PipelineBuffers::PipelineBuffers() : impl_(new Impl) {}
PipelineBuffers::~PipelineBuffers() = default;

void RunPicturePipeline(PipelineParts&, const uint8_t*, size_t, PipelineBuffers&) {}
void RunStoredPicturePipeline(PipelineParts&, PipelineBuffers&) {}
int32_t DrawControl(gdi::Surface&, const Rect&, bool, uint32_t) { return 0; }

}  // namespace session
