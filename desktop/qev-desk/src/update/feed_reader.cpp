#include "update/feed_reader.hpp"

#include <nlohmann/json.hpp>

namespace qev::update {
namespace {

using json = nlohmann::json;

enum class Field { version, dmg, name, other };

Field field_of(std::string_view key) {
  if (key == "version" || key == "feedVersion") return Field::version;
  if (key == "dmg") return Field::dmg;
  if (key == "name") return Field::name;
  return Field::other;
}

// Looks only at the top-level object's own keys and values; nested values are
// walked by the parser without being kept, so hostile nesting costs one bit per
// level and no stack.
class FeedSax : public nlohmann::json_sax<json> {
 public:
  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }

  bool string(string_t& value) override {
    if (depth_ == 1 && pending_ != Field::other) {
      std::string* target = pending_ == Field::version ? &feed_.version
                            : pending_ == Field::dmg   ? &feed_.dmg
                                                       : &feed_.name;
      *target = std::move(value);
      pending_ = Field::other;
      return true;
    }
    return scalar();
  }

  bool start_object(std::size_t) override { return open(); }
  bool start_array(std::size_t) override { return depth_ > 0 && open(); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& key) override {
    if (depth_ != 1) return true;
    pending_ = field_of(key);
    if (pending_ == Field::other) return true;
    bool& seen = seen_[static_cast<int>(pending_)];
    if (seen) return false;
    seen = true;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  std::optional<FeedFile> result() && {
    if (!seen_[static_cast<int>(Field::dmg)]) return std::nullopt;
    return std::move(feed_);
  }

 private:
  // A scalar is fine anywhere except as the document itself or as the value of
  // a known key.
  bool scalar() {
    if (depth_ == 0) return false;
    if (depth_ == 1 && pending_ != Field::other) return false;
    return true;
  }

  bool open() {
    if (depth_ == 1 && pending_ != Field::other) return false;
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  Field pending_ = Field::other;
  bool seen_[3] = {false, false, false};
  FeedFile feed_;
};

bool starts_with_byte_order_mark(std::string_view text) {
  return text.substr(0, 3) == "\xEF\xBB\xBF";
}

}  // namespace

std::optional<FeedFile> read_feed(std::string_view utf8_text) {
  // The parser would skip a byte order mark; it is not white space, so refuse it.
  if (starts_with_byte_order_mark(utf8_text)) return std::nullopt;
  FeedSax sax;
  if (!json::sax_parse(utf8_text, &sax, nlohmann::detail::input_format_t::json, true, false))
    return std::nullopt;
  return std::move(sax).result();
}

}  // namespace qev::update
