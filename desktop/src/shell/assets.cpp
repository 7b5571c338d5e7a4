/*
 * Finds front-end files in a table linked into the executable, unpacks them on request, and builds
 * the script and page text that go with them.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <fmt/format.h>

#include "base/error.hpp"
#include "shell/reply.hpp"

namespace korvale::shell {

// Generated: the table of web/dist files and the host script's source.
extern const Asset kEmbeddedAssets[];
extern const std::size_t kEmbeddedAssetCount;
extern const std::string_view kHostScriptSource;

std::span<const Asset> assets() { return {kEmbeddedAssets, kEmbeddedAssetCount}; }

const Asset* find_asset(std::string_view path) {
    if (auto cut = path.find_first_of("?#"); cut != std::string_view::npos) path = path.substr(0, cut);
    if (path.empty() || path == "/") path = "/index.html";
    for (const auto& a : assets()) {
        if (a.key == path) return &a;
    }
    return nullptr;
}

std::string contents(const Asset& asset) {
    std::string out(asset.size, '\0');
    // Goes in as the room in the buffer and comes back as the bytes written: a longer file fails
    // the call, a shorter one shows in the size comparison.
    std::size_t size = out.size();
    auto rc = BrotliDecoderDecompress(asset.packed.size(), reinterpret_cast<const std::uint8_t*>(asset.packed.data()),
                                      &size, reinterpret_cast<std::uint8_t*>(out.data()));
    if (rc != BROTLI_DECODER_RESULT_SUCCESS || size != asset.size) {
        throw Error(fmt::format("embedded file {} is damaged", asset.key));
    }
    return out;
}

std::string host_script(const HostConfig& config) {
    // The configuration is assigned ahead of the script source, so the source can read it as soon
    // as it runs.
    std::string s = "window.__KORVALE_CONFIG__ = ";
    s += page_json(config);
    s += ";\n";
    s += kHostScriptSource;
    return s;
}

std::string with_head_first(std::string_view html, std::string_view head_html) {
    std::string out(html);
    auto at = out.find("<head>");
    // A page without a literal "<head>", such as one whose tag has attributes, gets the addition
    // before everything else.
    if (at == std::string::npos) return std::string(head_html) + out;
    out.insert(at + 6, head_html);
    return out;
}

}  // namespace korvale::shell
