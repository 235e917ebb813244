// Walks a lent folder as its volume sees it, and names what is left out on the way.
#include "firmware/host/storage/left_out.h"

#include <algorithm>
#include <array>
#include <utility>

#include "firmware/host/storage/host_folder.h"
#include "firmware/host/text.h"

namespace {

constexpr size_t MostNamedForEachReason = 5;

struct REASON {
  LEFT_OUT Kind;
  std::string_view One;   // after the name
  std::string_view Many;  // after a count
};

constexpr REASON Reasons[] = {
    {LEFT_OUT::Name, "a name that FAT cannot hold", "names that FAT cannot hold"},
    {LEFT_OUT::Link, "a link", "links"},
    {LEFT_OUT::Other, "neither a file nor a folder", "things that are neither files nor folders"},
};

// Bytes that are no character become U+FFFD, as a terminal would show them.
std::string Readable(const std::string& Text) { return ToUtf8(ToUcs2(Text)); }

// Each folder before what it holds, in the order of their names, and nothing below what is left out. Only those that
// are left out or walked are sorted: in a large folder they are few.
void Walk(const std::string& Root, const std::string& Below, std::vector<std::pair<std::string, LEFT_OUT>>& Found) {
  auto Entries = ListLinuxEntries(Root + '/' + Below);
  if (!Entries) return;  // a folder that cannot be read is lent, and says so when it is opened
  std::erase_if(*Entries, [](const LINUX_ENTRY& Entry) { return !S_ISDIR(Entry.Type) && !WhyLeftOut(Entry); });
  std::ranges::sort(*Entries, {}, &LINUX_ENTRY::Name);
  for (const LINUX_ENTRY& Entry : *Entries) {
    std::string Path = Below.empty() ? Entry.Name : Below + '/' + Entry.Name;
    if (auto Why = WhyLeftOut(Entry)) {
      Found.emplace_back(Path, *Why);
    } else if (S_ISDIR(Entry.Type)) {
      Walk(Root, Path, Found);
    }
  }
}

}  // namespace

std::vector<std::string> DescribeLeftOut(const std::string& Folder) {
  std::vector<std::pair<std::string, LEFT_OUT>> Found;
  Walk(Folder, {}, Found);
  std::string Start = "--dir '" + Folder + "' leaves out ";
  std::vector<std::string> Lines;
  std::array<size_t, std::size(Reasons)> Counts{};
  for (const auto& [Path, Why] : Found) {
    size_t Reason = std::ranges::find(Reasons, Why, &REASON::Kind) - Reasons;
    if (Counts[Reason]++ < MostNamedForEachReason)
      Lines.push_back(Readable(Start + '\'' + Path + "': " + std::string{Reasons[Reason].One}));
  }
  for (size_t Reason = 0; Reason < std::size(Reasons); ++Reason)
    if (Counts[Reason] > MostNamedForEachReason)
      Lines.push_back(Readable(Start + std::to_string(Counts[Reason] - MostNamedForEachReason) + " more " +
                               std::string{Reasons[Reason].Many}));
  return Lines;
}
