/*
 * Reads and writes the learner's fitted FSRS parameters, which live in the review log's
 * fitted_parameters table. The two reads hand read_review_log the text to answer with when there
 * is no log, plus a query that builds the whole JSON answer inside SQLite.
 * decode_fitted_parameters checks the page's object before save_fitted_parameters inserts it as a
 * new row. Reads take the row with the highest id, so the newest save is the one in use from then
 * on.
 */
#include "reviews/fitted_parameters.h"

#include <cmath>

#include "lib/data_dir.h"
#include "reviews/review_log.h"
#include "reviews/review_log_file.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

constexpr char kInvalidFit[] = "기억 모델 값이 올바르지 않습니다: ";
constexpr char kSaveFailed[] = "기억 모델을 저장하지 못했습니다: ";

// True only for a JSON number that is neither NaN nor infinite; integer JSON numbers pass too and
// convert to double.
bool finite_number(const Json& value) {
  return value.is_number() && std::isfinite(value.get<double>());
}

// A missing or non-finite member fails with its name after the Korean message, e.g. "…: logLoss",
// so the page can see which member was wrong.
std::expected<double, std::string> number_member(const Json& value, const char* name) {
  const auto it = value.find(name);
  if (it == value.end() || !finite_number(*it))
    return std::unexpected(kInvalidFit + std::string(name));
  return it->get<double>();
}

std::expected<std::vector<double>, std::string> weights_member(const Json& value) {
  const auto it = value.find("weights");
  // The length is checked before any element is read: 20 or 22 weights fail at once, and only
  // exactly kFsrsWeightCount (21) go on.
  if (it == value.end() || !it->is_array() || it->size() != kFsrsWeightCount) {
    return std::unexpected(kInvalidFit + std::string("weights"));
  }
  std::vector<double> weights;
  for (const auto& weight : *it) {
    // A single bad element fails the whole list; no partial weights are returned.
    if (!finite_number(weight)) return std::unexpected(kInvalidFit + std::string("weights"));
    weights.push_back(weight.get<double>());
  }
  return weights;
}

}  // namespace

std::expected<std::string, std::string> fitted_parameters_text(const fs::path& data_dir) {
  return read_review_log(
      review_log_path(data_dir), R"({"fit":null,"ratings":0})", [](Database& db) -> std::string {
        Statement latest(db,
                         "SELECT json_object('fit', json((SELECT json_object('weights', "
                         "json(weights), 'fittedAt', fitted_at, 'ratings', ratings, 'logLoss', "
                         "log_loss, 'defaultLogLoss', default_log_loss) FROM fitted_parameters "
                         "ORDER BY id DESC LIMIT 1)), 'ratings', (SELECT count(*) FROM attempts))");
        // A SELECT with no FROM always yields exactly one row, so a single step is enough.
        latest.step();
        return latest.text(0);
      });
}

std::expected<FittedParameters, std::string> decode_fitted_parameters(const Json& value) {
  if (!value.is_object()) return std::unexpected(kInvalidFit + std::string("parameters"));
  auto weights = weights_member(value);
  if (!weights) return std::unexpected(weights.error());
  FittedParameters fit{.weights = std::move(*weights)};
  // Both doubles share one check by pairing each member name with the field it fills; the first
  // failure is returned.
  for (auto [name, target] :
       {std::pair{"logLoss", &fit.log_loss}, std::pair{"defaultLogLoss", &fit.default_log_loss}}) {
    auto number = number_member(value, name);
    if (!number) return std::unexpected(number.error());
    *target = *number;
  }
  auto fitted_at = number_member(value, "fittedAt");
  auto ratings = number_member(value, "ratings");
  // fittedAt only has to be finite, but ratings must also be at least 0; a missing ratings member
  // and a negative one both get the "ratings" message.
  if (!fitted_at) return std::unexpected(fitted_at.error());
  if (!ratings || *ratings < 0) return std::unexpected(kInvalidFit + std::string("ratings"));
  // The cast truncates toward zero, so 12.9 ratings would be kept as 12.
  fit.fitted_at = static_cast<std::int64_t>(*fitted_at);
  fit.ratings = static_cast<std::int64_t>(*ratings);
  return fit;
}

std::expected<void, std::string> save_fitted_parameters(const fs::path& data_dir,
                                                        const FittedParameters& fit) {
  // The data folder is made first so that opening the log with creation allowed can make the file.
  if (auto folder = create_data_subfolder(data_dir); !folder) {
    return std::unexpected(kSaveFailed + folder.error());
  }
  auto log = SharedReviewLog::open(review_log_path(data_dir), true);
  if (!log) return std::unexpected(log.error());
  try {
    Statement insert(log->db(),
                     "INSERT INTO fitted_parameters (fitted_at, weights, ratings, log_loss, "
                     "default_log_loss) VALUES (?1, ?2, ?3, ?4, ?5)");
    // Weights are stored as JSON array text, e.g. "[0.4,1.2,…]", which fitted_parameters_text
    // reads back through json().
    insert.bind(1, fit.fitted_at)
        .bind(2, Json(fit.weights).dump())
        .bind(3, fit.ratings)
        .bind(4, fit.log_loss)
        .bind(5, fit.default_log_loss)
        .run();
  } catch (const SqliteError& error) {
    return std::unexpected(kSaveFailed + std::string(error.what()));
  }
  return {};
}

std::expected<std::string, std::string> rating_history_text(const fs::path& data_dir) {
  return read_review_log(review_log_path(data_dir), "[]", [](Database& db) {
    // The inner ORDER BY is what puts each sentence's answers in time order: SQLite aggregates
    // a group in the order its rows come.
    Statement sentences(db,
                        "SELECT json_group_array(json_array(answered_at, rating)) FROM "
                        "(SELECT unit, ko, en, answered_at, rating FROM attempts "
                        "ORDER BY unit, ko, en, answered_at, id) GROUP BY unit, ko, en");
    // Rows are joined by hand into one outer array, each group's JSON text appended as SQLite
    // gives it.
    std::string text = "[";
    while (sentences.step()) {
      // A comma goes before every row but the first: until one is added, the text holds only "[".
      if (text.size() > 1) text += ',';
      text += sentences.view(0);
    }
    return text + "]";
  });
}

}  // namespace tovek
