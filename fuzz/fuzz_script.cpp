// The test-script parser (./play --script, the end-to-end runs) on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const kick::ParsedScript parsed = kick::ParseScript(text);
  if (parsed.error) (void)parsed.error->Message();
  for (const kick::ScriptStep& step : parsed.steps) (void)kick::IsSafeScreenshotName(step.name);
  return 0;
}
