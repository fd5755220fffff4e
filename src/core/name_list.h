// Sorted lists of names: the instruction database in memory, and the lists
// the pickers show.
#pragma once

#include <string>
#include <string_view>

namespace quill {

struct NameNode {
  std::string Name;  // at most 20 characters
  NameNode* Next = nullptr;
};

void InsertName(NameNode*& head, std::string_view name);
void FreeNameList(NameNode*& head);

// Whether the word that ends just before column col of s is a name of
// InstrList.
bool IsInstruction(std::string_view s, int col);

}  // namespace quill
