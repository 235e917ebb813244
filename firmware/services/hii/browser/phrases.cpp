// Choosing between a phrase's two texts.
#include "firmware/services/hii/browser/phrases.h"

#include "platform/base/language.h"

namespace {

constinit bool SpeaksFrench = false;

}  // namespace

void ChoosePhraseLanguage(AsciiView PlatformLanguage) {
  SpeaksFrench = !GetBestLanguage("fr-FR", {PlatformLanguage}).empty();
}

StringView PHRASE::Text() const { return SpeaksFrench ? French : English; }
