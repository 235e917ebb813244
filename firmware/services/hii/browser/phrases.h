// The browser's own words, in the platform's two languages. They are no HII strings: looking one up could fail, and the
// browser needs them most when something has.
#pragma once

#include "platform/base/string.h"

struct PHRASE {
  StringView English;
  StringView French = English;

  // In the language that was chosen last.
  StringView Text() const;
};

void ChoosePhraseLanguage(AsciiView PlatformLanguage);

namespace Keys {
inline constexpr PHRASE Arrows{u"↑↓"};
inline constexpr PHRASE Signs{u"+ -"};
inline constexpr PHRASE Enter{u"Enter", u"Entrée"};
inline constexpr PHRASE Escape{u"Esc", u"Échap"};
inline constexpr PHRASE F9{u"F9"};
inline constexpr PHRASE F10{u"F10"};
inline constexpr PHRASE Yes{u"Y", u"O"};
inline constexpr PHRASE No{u"N"};
inline constexpr PHRASE Any{u"Any key", u"Une touche"};
}  // namespace Keys

namespace Phrases {
// What a key does. The longest line of them just fits into 80 columns.
inline constexpr PHRASE Move{u"Move", u"Déplacer"};
inline constexpr PHRASE Reorder{u"Raise, lower", u"Monter, descendre"};
inline constexpr PHRASE Select{u"Select", u"Choisir"};
inline constexpr PHRASE Toggle{u"Toggle", u"Basculer"};
inline constexpr PHRASE Change{u"Change", u"Modifier"};
inline constexpr PHRASE Accept{u"Accept", u"Valider"};
inline constexpr PHRASE Cancel{u"Cancel", u"Annuler"};
inline constexpr PHRASE Continue{u"Continue", u"Continuer"};
inline constexpr PHRASE Defaults{u"Defaults", u"Par défaut"};
inline constexpr PHRASE Save{u"Save", u"Enregistrer"};
inline constexpr PHRASE Discard{u"Discard", u"Abandonner"};
inline constexpr PHRASE Back{u"Back", u"Retour"};
inline constexpr PHRASE Exit{u"Exit", u"Quitter"};

inline constexpr PHRASE PasswordSet{u"(set)", u"(défini)"};
inline constexpr PHRASE PasswordNotSet{u"(not set)", u"(non défini)"};
inline constexpr PHRASE NumberLimits{u"From %u to %u", u"De %u à %u"};
inline constexpr PHRASE LengthLimits{u"%u to %u characters", u"De %u à %u caractères"};
inline constexpr PHRASE Unsaved{u" Unsaved changes ", u" Non enregistré "};
inline constexpr PHRASE SaveQuestion{u"There are unsaved changes. Save them? (Y/N)",
                                     u"Enregistrer les modifications ? (O/N)"};
inline constexpr PHRASE NothingKept{u"Nothing was saved: only the actions on this form apply its values.",
                                    u"Rien n'a été enregistré : seules les actions de ce formulaire appliquent ses "
                                    u"valeurs."};

// Each takes a status.
inline constexpr PHRASE ActionFailed{u"That did not work: %r.", u"L'opération a échoué : %r."};
inline constexpr PHRASE FormFailed{u"The form cannot be shown: %r.", u"Impossible d'afficher le formulaire : %r."};
inline constexpr PHRASE SaveFailed{u"The changes could not be saved: %r.",
                                   u"Impossible d'enregistrer les modifications : %r."};
}  // namespace Phrases
