#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "common/json.h"

namespace tovek {

// The learner's own FSRS parameters, fitted by the page to the ratings of the review log and
// kept in it (table fitted_parameters), with what the fit learned from and how well it did.
struct FittedParameters {
  std::int64_t fitted_at = 0;  // ms since the epoch
  std::vector<double> weights;
  std::int64_t ratings = 0;     // the ratings the fit learned from
  double log_loss = 0;          // on those ratings, with the fitted weights
  double default_log_loss = 0;  // the same, with the published defaults
};

// The FSRS-6 parameter count: the optimiser's and the scheduler's.
inline constexpr std::size_t kFsrsWeightCount = 21;

// {"fit": {"weights", "fittedAt", "ratings", "logLoss", "defaultLogLoss"} of the latest fit, or
//  null; "ratings": how many ratings the log holds now}.
std::expected<std::string, std::string> fitted_parameters_text(
    const std::filesystem::path& data_dir);

// Checks the page's {"weights", "fittedAt", "ratings", "logLoss", "defaultLogLoss"}; the error
// says in Korean what is wrong.
std::expected<FittedParameters, std::string> decode_fitted_parameters(const Json& value);

// Keeps a new fit; it is the one in use from then on.
std::expected<void, std::string> save_fitted_parameters(const std::filesystem::path& data_dir,
                                                        const FittedParameters& fit);

// Every sentence's answers in time order, for fitting and for the calibration chart:
// [[[answeredAt, rating], …] per sentence]. Sentences are found by unit + Korean + English.
std::expected<std::string, std::string> rating_history_text(const std::filesystem::path& data_dir);

}  // namespace tovek
