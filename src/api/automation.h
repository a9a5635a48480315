// Serialized access to the control behind a tavik::Camera, for the in-tree
// hosts (the web host, the shell) that call any member by name through
// control::Invoke. Not installed: the public API never shows the control.
//
// Threads: `use` runs on the calling thread while the Camera's call lock is
// held, so it never overlaps another call on the same Camera. Keep no
// reference to the control beyond `use`. The Camera's event thread still
// turns the notifications the members cause into Events.
#pragma once
#include <functional>

#include "control/gif89a3.h"
#include "tavik/camera.h"

namespace tavik::internal {

void WithControl(Camera& camera, const std::function<void(CGif89a3& control)>& use);

}  // namespace tavik::internal
