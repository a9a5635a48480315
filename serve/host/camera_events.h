// A camera's events as the bus carries them: every notification the control
// posted ({"message", "wParam", "lParam"}) and the host's own kinds
// ({"kind": "connection" | "motion" | "recording" | "input", ...}).
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tavik/event.h"

namespace serve {

std::vector<nlohmann::json> EventsFor(const tavik::Event& e);
// {"kind": "connection", "state": STATE, "text": WORDS, "cause": NAME}
nlohmann::json ConnectionEvent(const std::string& state, const tavik::Status& failure);
// "playing", "reconnecting: connection refused by 127.0.0.1:8481", ...
std::string StateWords(const std::string& state, const tavik::Status& failure);

}  // namespace serve
