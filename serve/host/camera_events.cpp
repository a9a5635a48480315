/*
 * Turns one camera event into the JSON objects published for it. EventsFor picks the shape by
 * event kind and leaves state changes to ConnectionEvent, which takes its text from StateWords.
 */
#include "serve/host/camera_events.h"

namespace serve {

// A state without an entry is passed through as its own name. A failure's message is appended to
// whichever words were chosen, so "unreachable" with the message "timed out" reads "cannot reach
// the camera: timed out".
std::string StateWords(const std::string& state, const tavik::Status& failure) {
  std::string words = state == "opening"        ? "looking for the camera"
                      : state == "unreachable"  ? "cannot reach the camera"
                      : state == "connecting"   ? "connecting"
                      : state == "playing"      ? "playing"
                      : state == "reconnecting" ? "connection lost, reconnecting"
                                                : state;
  if (!failure.ok()) words += ": " + failure.message();
  return words;
}

nlohmann::json ConnectionEvent(const std::string& state, const tavik::Status& failure) {
  nlohmann::json j = {{"kind", "connection"}, {"state", state}, {"text", StateWords(state, failure)}};
  // The key exists only on failure, so a reader must allow for its absence.
  if (!failure.ok()) j["cause"] = std::string(tavik::CauseName(failure.cause()));
  return j;
}

std::vector<nlohmann::json> EventsFor(const tavik::Event& e) {
  std::vector<nlohmann::json> out;
  // Independent of the switch below: an event with both a message number and a known kind yields
  // two objects, this one first.
  if (e.message != 0)
    out.push_back({{"message", e.message}, {"wParam", uint64_t(e.wparam)}, {"lParam", int64_t(e.lparam)}});
  switch (e.kind) {
    case tavik::EventKind::kState:
      out.push_back(ConnectionEvent(std::string(tavik::StateName(e.state)), e.failure));
      break;
    case tavik::EventKind::kMotion:
      out.push_back({{"kind", "motion"}});
      break;
    case tavik::EventKind::kRecording:
      out.push_back({{"kind", "recording"}, {"active", e.recording}});
      break;
    case tavik::EventKind::kRecordingFailed:
      // Reported as a recording that is no longer active, so a listener watching "active" needs no
      // extra case.
      out.push_back({{"kind", "recording"}, {"active", false}, {"text", e.failure.message()}});
      break;
    case tavik::EventKind::kIo:
      out.push_back({{"kind", "input"},
                     {"input1", e.io.input1},
                     {"input2", e.io.input2},
                     {"output1", e.io.output1},
                     {"output2", e.io.output2}});
      break;
    default:
      break;
  }
  return out;
}

}  // namespace serve
