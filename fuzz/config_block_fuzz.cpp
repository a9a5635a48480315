// The configuration block as a camera sends it, taken into the session's
// image as GetConfig does, then read and written through every named value
// and the user table with values the fuzzer chooses. The block made for the
// camera afterwards must carry a checksum that holds.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check.h"
#include "codec/block_codec.h"
#include "codec/config_layout.h"
#include "config/config_transfer.h"
#include "config/named_values.h"
#include "config/user_table.h"
#include "state/config_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<uint8_t> block = in.ConsumeBytes<uint8_t>(config::kBlockSize);
  // ConsumeBytes returns fewer bytes when the input is short, so the zeros bring the block to full
  // size; the copies below read as many bytes as each image array holds.
  block.resize(config::kBlockSize, 0);
  // The verdict is dropped because arbitrary bytes may fail the checksum; the call only has to
  // survive them.
  config::BlockChecksumHolds(block);
  session::ConfigImage image;
  std::copy_n(block.begin(), image.m_byConfig.size(), image.m_byConfig.begin());
  std::copy_n(block.begin(), image.m_byConfigOld.size(), image.m_byConfigOld.begin());

  const std::vector<std::string_view> numbers = config::NumberValueNames(), texts = config::TextValueNames();
  for (std::string_view n : numbers) config::GetNumberValue(image, n);
  for (std::string_view n : texts) config::GetTextValue(image, n, 8481);
  const int16_t users = config::CountUsers(image);
  FUZZ_CHECK(users >= 0 && size_t(users) <= session::kUserRecordCount);
  // Runs one index past each end of the table. With 2 users it tries -1, 0, 1 and 2, and ReadUser
  // must answer false, true, true, false.
  for (int16_t i = -1; i <= users; ++i) {
    config::UserEntry u;
    FUZZ_CHECK(config::ReadUser(image, i, &u) == (i >= 0 && i < users));
  }

  // Stops once the input is used up, because the provider then returns the low end of every range
  // and the remaining steps would all be case 0.
  for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
      case 0: {
        // Needs a non-empty name list, since size() - 1 would wrap around at zero.
        const std::string_view name = numbers[in.ConsumeIntegralInRange<size_t>(0, numbers.size() - 1)];
        config::SetNumberValue(image, name, in.ConsumeIntegral<int64_t>());
        config::GetNumberValue(image, name);
        break;
      }
      case 1: {
        const std::string_view name = texts[in.ConsumeIntegralInRange<size_t>(0, texts.size() - 1)];
        config::SetTextValue(image, name, in.ConsumeRandomLengthString(300));
        config::GetTextValue(image, name, in.ConsumeIntegral<int32_t>());
        break;
      }
      case 2: {
        const std::string name = in.ConsumeRandomLengthString(20),
                          password = in.ConsumeRandomLengthString(20);
        config::AddUser(image, name, password, in.ConsumeIntegral<int16_t>());
        break;
      }
      case 3:
        // The index is any int16_t, so negative ones and ones past the last user are tried too.
        config::DeleteUser(image, in.ConsumeIntegral<int16_t>());
        break;
      case 4: {  // a name the host made up
        const std::string name = in.ConsumeRandomLengthString(40);
        config::SetValueKind(name);
        config::SetTextValue(image, name, in.ConsumeRandomLengthString(40));
        config::SetNumberValue(image, name, in.ConsumeIntegral<int64_t>());
        break;
      }
    }
  }
  config::WriteUsersBack(image);
  // Whatever the steps above left in the image, the block made with 1 must pass its own checksum;
  // the one made with 2 is built without checking the result.
  FUZZ_CHECK(config::BlockChecksumHolds(config::PrepareBlockToSend(image, 1)));
  config::PrepareBlockToSend(image, 2);
  return 0;
}
