// Turning what the control and its subsystems report into a tavik::Status
// with words a person reads.
#pragma once
#include <string>
#include <string_view>

#include "control/gif89a3.h"
#include "state/failure.h"
#include "tavik/status.h"

namespace tavik::internal {

// The cause the subsystem recorded, with ErrCode beside it.
Status FromFailure(const session::Failure& failure, int err_code = 0);

// One camera operation of the facade, from start to end: it clears the
// recorded cause and watches whether the operation sets ErrCode (many leave
// it alone), so a failure is told by what this operation found and not by
// what an earlier one left. ErrCode reads as the member left it afterwards.
class Operation {
 public:
  explicit Operation(CGif89a3& c);
  ~Operation();
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  // The operation reported failure: the cause recorded for it, with the
  // ErrCode it set beside it. `otherwise` describes a failure without a
  // recorded cause ("the camera did not give its device record").
  Status Failed(std::string_view otherwise) const;

 private:
  CGif89a3& c_;
  int32_t before_;
};

// "HOST:PORT" of the camera the control is aimed at.
std::string CameraPeer(CGif89a3& c);

// One call of a member that reports -1 in its out-parameter when done.
Status CallMember(CGif89a3& c, HRESULT (CGif89a3::*member)(LONG*), std::string_view otherwise);

Status InvalidArgument(std::string message);
Status NotOpen();

}  // namespace tavik::internal
