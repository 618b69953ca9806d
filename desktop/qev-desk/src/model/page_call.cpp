#include "model/page_call.hpp"

#include "core/json_text.hpp"
#include "core/text.hpp"

namespace qev::model {

namespace {

// The text up to the next line break, or to the end when there is none; the
// rest is what follows the break (nullopt once the end is reached).
std::optional<std::string_view> next_line(std::optional<std::string_view>& rest) {
  if (!rest) return std::nullopt;
  std::string_view text = *rest;
  auto end = text.find('\n');
  if (end == std::string_view::npos) {
    rest.reset();
    return text;
  }
  rest = text.substr(end + 1);
  return text.substr(0, end);
}

std::optional<bool> flag(std::optional<std::string_view> line) {
  if (line == "1") return true;
  if (line == "0") return false;
  return std::nullopt;
}

}  // namespace

std::optional<PageCall> read_page_call(std::string_view message) {
  if (message.size() > kMaxCallBytes) return std::nullopt;
  std::optional<std::string_view> rest = message;
  auto kind = next_line(rest), document = next_line(rest);
  auto top = flag(next_line(rest));
  auto origin = next_line(rest);
  if (!origin || !document || document->empty() || !top) return std::nullopt;
  PageCall call{std::string(*origin), "", "", std::string(*document), *top};
  if (kind == "start" || kind == "end") {
    if (rest) return std::nullopt;
    call.document_start = kind == "start";
    call.document_end = kind == "end";
    return call;
  }
  auto gesture = flag(next_line(rest));
  if (kind != "call" || !gesture || !rest) return std::nullopt;
  auto space = rest->find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::string_view length_text = rest->substr(0, space);
  auto name_length = text::parse_u32(length_text);
  if (!name_length || *name_length == 0 || length_text.front() == '+') return std::nullopt;
  std::string_view page_part = rest->substr(space + 1);
  auto name = text::utf16_head(page_part, *name_length);
  if (!name || !text::is_valid_utf8(*name)) return std::nullopt;
  call.name = std::string(*name);
  call.args = std::string(page_part.substr(name->size()));
  call.gesture = *gesture;
  return call;
}

std::string result_answer(std::string_view result_json) {
  return "1" + std::string(result_json);
}

std::string rejection_answer(std::string_view message) {
  return "0" + json_string(message);
}

}  // namespace qev::model
