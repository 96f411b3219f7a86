#pragma once
// The one error that stops a run: unusable settings, reference data, parameters
// or files. Its message is Spanish and is shown to the user as it stands.
#include <stdexcept>
#include <string>

namespace zema {

class ErrorZema : public std::runtime_error {
public:
  explicit ErrorZema(const std::string& mensaje) : std::runtime_error(mensaje) {}
};

}  // namespace zema
