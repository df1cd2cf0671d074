#include "platform/key_decoder.h"

namespace tram::platform {

KeyDialect keyDialectForTerm(std::string_view term) {
    if (term.starts_with("rxvt") || term == "linux" || term.starts_with("linux-"))
        return KeyDialect::Rxvt;
    return KeyDialect::Xterm;
}

KeyPress keyForCharacter(char32_t character, std::uint8_t modifiers) {
    return {static_cast<int>(character), modifiers};
}

Decoded decodeInput(std::string_view pending, bool, KeyDialect) {
    if (pending.empty()) return {};
    Decoded d;
    d.match = Match::Complete;
    d.length = 1;
    d.item.kind = ItemKind::Key;
    d.item.key.code = static_cast<unsigned char>(pending[0]);
    return d;
}

}  // namespace tram::platform
