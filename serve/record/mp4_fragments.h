// The top-level boxes of a fragmented MP4 file, read only as far as their
// headers: where the last whole fragment (a moof and the mdat after it)
// ends. A writer killed mid-fragment leaves a file that is whole up to there.
#pragma once
#include <cstdint>
#include <string>

namespace record {

struct Mp4Extent {
  bool has_moov = false;
  uint64_t fragments = 0;    // whole moof + mdat pairs
  uint64_t whole_bytes = 0;  // the file up to the end of the last whole box worth keeping
  // How long the whole fragments play: the end of the last one's samples
  // (its decode time plus their durations), in the track's time scale.
  uint64_t end_time = 0;
  uint32_t timescale = 0;  // 0: no track header read
};

// False when the file cannot be read or does not start as an MP4 file.
// Reads the one video track's time scale and each fragment's timing as it
// goes (the writers' files hold one track).
bool ScanMp4Fragments(const std::string& path, Mp4Extent* extent);

}  // namespace record
