// A fake of the library's catalogue calls: names per library type, with a way to make the
// list call write fewer entries than the count promised.
#pragma once

#include "catalogue/kuvbinding.h"

#include <cstring>
#include <string>
#include <vector>

namespace tovra::test
{

class FakeCatalogue : public CatalogueReader
{
public:
    std::vector<std::string> byType[4];
    int shortBy[4] = {}; // the list call writes this many fewer than counted
    std::vector<std::string> calls;

    int Get_File_Flag(uint8_t*, uint8_t*, uint8_t*, void*) override
    {
        calls.push_back("flag");
        return 1;
    }
    int Get_File_Cnt(uint8_t type) override
    {
        calls.push_back("cnt" + std::to_string(type));
        return type < 4 ? static_cast<int>(byType[type].size()) : 0;
    }
    int Get_File_List(uint8_t type, int count, char* names, int32_t* v1, int32_t* v2) override
    {
        calls.push_back("list" + std::to_string(type));
        int n = std::min<int>(count, static_cast<int>(byType[type].size()) - shortBy[type]);
        for (int i = 0; i < n; ++i) {
            std::strncpy(names + i * 40, byType[type][static_cast<std::size_t>(i)].c_str(), 39);
            v1[i] = type;
            v2[i] = i;
        }
        return std::max(n, 0);
    }
};

} // namespace tovra::test
