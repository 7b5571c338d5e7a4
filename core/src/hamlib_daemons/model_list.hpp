#pragma once
// The model table the installed rigctld or rotctld prints with --list, and
// its version from --version.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hamlib_daemons/models.hpp"

namespace korvale::hamlib_daemons {

struct ModelList {
    std::vector<HamlibModel> models;  // never empty
    std::string version;              // possibly empty
    bool operator==(const ModelList&) const = default;
};

ModelList list_hamlib_models(const std::filesystem::path& program);
std::vector<HamlibModel> parse_hamlib_model_list(std::string_view text);
std::optional<HamlibModel> parse_hamlib_model_line(std::string_view line);

}  // namespace korvale::hamlib_daemons
