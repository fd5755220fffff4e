#include "external/diagnostics.h"

#include <cctype>
#include <optional>

namespace quill {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Line numbers past what a document can hold are clamped later; here they
// only must not overflow.
int32_t ToLine(std::string_view digits) {
  int64_t n = 0;
  for (char c : digits) {
    n = n * 10 + (c - '0');
    if (n > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(n);
}

bool StartsWithNoCase(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != word[i]) return false;
  return true;
}

// "error: text", "Warning: text", ...: the kind and the text after it.
std::optional<std::pair<std::string, std::string_view>> KindPrefix(std::string_view rest) {
  static constexpr std::string_view kKinds[] = {"error", "fatal", "warning", "note"};
  for (std::string_view k : kKinds) {
    if (StartsWithNoCase(rest, k) && rest.size() > k.size() && rest[k.size()] == ':')
      return std::make_pair(std::string(k), Trim(rest.substr(k.size() + 1)));
  }
  return std::nullopt;
}

struct Located {
  std::string_view file;
  int32_t line = 0;
  std::string_view rest;
};

// file:line: rest (also file:line:column: rest), at the first ":digits:"
// so that blanks and colons elsewhere in the path do no harm.
std::optional<Located> ColonForm(std::string_view s) {
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] != ':') continue;
    size_t j = i + 1;
    while (j < s.size() && IsDigit(s[j])) ++j;
    if (j == i + 1 || j >= s.size() || s[j] != ':') continue;
    Located l{s.substr(0, i), ToLine(s.substr(i + 1, j - i - 1)), s.substr(j + 1)};
    // A column after the line.
    size_t k = j + 1;
    while (k < s.size() && IsDigit(s[k])) ++k;
    if (k > j + 1 && k < s.size() && s[k] == ':') l.rest = s.substr(k + 1);
    l.rest = Trim(l.rest);
    return l;
  }
  return std::nullopt;
}

// file(line) : rest
std::optional<Located> ParenForm(std::string_view s) {
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] != '(') continue;
    size_t j = i + 1;
    while (j < s.size() && IsDigit(s[j])) ++j;
    if (j == i + 1 || s.substr(j, 3) != ") :") continue;
    return Located{s.substr(0, i), ToLine(s.substr(i + 1, j - i - 1)), Trim(s.substr(j + 3))};
  }
  return std::nullopt;
}

// ld without line information: file:(section+offset): rest
std::optional<Located> SectionForm(std::string_view s) {
  size_t open = s.find(":(");
  if (open == std::string_view::npos || open == 0) return std::nullopt;
  size_t close = s.find("): ", open);
  if (close == std::string_view::npos) return std::nullopt;
  return Located{s.substr(0, open), 0, Trim(s.substr(close + 3))};
}

// fasm's "file [line]:" and "file [line] macro [line]:".
std::optional<Located> BracketForm(std::string_view s) {
  if (s.empty() || s.back() != ':') return std::nullopt;
  size_t open = s.find(" [");
  if (open == std::string_view::npos || open == 0) return std::nullopt;
  size_t j = open + 2;
  while (j < s.size() && IsDigit(s[j])) ++j;
  if (j == open + 2 || j >= s.size() || s[j] != ']') return std::nullopt;
  return Located{s.substr(0, open), ToLine(s.substr(open + 2, j - open - 2)), {}};
}

// ld itself, under any of its names: ld, ld.bfd, x86_64-linux-gnu-ld.
bool IsLinkerName(std::string_view s) {
  if (s.empty() || s.find_first_of(" \t") != std::string_view::npos) return false;
  size_t slash = s.rfind('/');
  if (slash != std::string_view::npos) s.remove_prefix(slash + 1);
  s = s.substr(0, s.find('.'));
  return s == "ld" || (s.size() > 3 && s.substr(s.size() - 3) == "-ld");
}

bool SamePath(std::string_view printed, const DocumentNames& names) {
  if (printed.empty() || names.workFile.empty()) return false;
  std::string full(printed);
  if (full[0] != '/') {
    std::string dir = names.runDir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    full = dir + full;
  }
  return NormalPath(full) == NormalPath(names.workFile);
}

}  // namespace

std::string NormalPath(std::string_view path) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

bool IsError(const Diagnostic& d) {
  return d.kind == "error" || d.kind == "fatal";
}

std::vector<Diagnostic> ReadDiagnostics(std::string_view output, const DocumentNames& names) {
  std::vector<Diagnostic> out;
  auto add = [&](std::string_view file, int32_t line, std::string kind, std::string_view text) {
    Diagnostic d;
    d.file = std::string(file);
    d.line = line;
    d.kind = std::move(kind);
    d.text = std::string(text);
    d.belongsToDocument = SamePath(file, names);
    out.push_back(std::move(d));
  };
  std::optional<Located> fasmPlace;  // where fasm's next "error:" line points
  std::string fasmFile;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = Trim(output.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;

    // fasm: a place line, the source line, "processed:", then the error.
    if (auto kind = KindPrefix(line)) {
      if (fasmPlace) {
        add(fasmFile, fasmPlace->line, kind->first, kind->second);
        fasmPlace.reset();
      } else {
        add({}, 0, kind->first, kind->second);
      }
      continue;
    }
    if (auto b = BracketForm(line)) {
      if (!fasmPlace) {  // the outermost place: a macro's own lines follow it
        fasmPlace = b;
        fasmFile = std::string(b->file);
      }
      continue;
    }

    std::optional<Located> l = ColonForm(line);
    if (!l) l = ParenForm(line);
    if (l) {
      if (auto kind = KindPrefix(l->rest)) {
        // yasm's reminder after its first undefined symbol says nothing new
        if (kind->second.substr(0, 5) == "(Each") continue;
        add(l->file, l->line, kind->first, kind->second);
      } else if (l->rest.substr(0, 3) == "...") {
        // nasm's "... from macro `m' defined here" under the line it explains
        add(l->file, l->line, "note", l->rest);
      } else if (IsLinkerName(l->file)) {
        continue;  // "ld: file.o: in function `f':" and the like: context
      } else {
        // ld with line information: "undefined reference to `x'" and the like
        add(l->file, l->line, "error", l->rest);
      }
      continue;
    }
    if (auto sec = SectionForm(line)) {
      add(sec->file, 0, "error", sec->rest);
      continue;
    }
    // "ld: cannot find ...", "nasm: fatal: ...": the program's own word.
    size_t colon = line.find(": ");
    if (colon != std::string_view::npos && colon > 0) {
      std::string_view who = line.substr(0, colon), rest = Trim(line.substr(colon + 2));
      if (auto kind = KindPrefix(rest)) {
        if (who.find(' ') == std::string_view::npos) add({}, 0, kind->first, kind->second);
      } else if (IsLinkerName(who)) {
        if (rest.find("in function") == std::string_view::npos) add({}, 0, "error", rest);
      }
    }
  }
  return out;
}

}  // namespace quill
