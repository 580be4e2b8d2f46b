/*
 * Maps each notice to a French caption and message, held as Windows-1252 literals with hex escapes
 * for the accents.
 */
#include "engine/front_end.h"

namespace ovl {

const char* NoticeCaption(Notice notice) {
  switch (notice) {
    case Notice::NothingNew:
      return "Information";
    case Notice::NothingSelected:
      return "Erreur";
    case Notice::NoServerList:
    case Notice::Unreachable:
      // Both leave the switch for the caption below it.
      break;
  }
  return "Probl\xE8me";
}

const char* NoticeText(Notice notice) {
  switch (notice) {
    case Notice::NoServerList:
      return "Impossible de trouver la liste des URL de mise \xE0 jour dans URLs_update.txt.";
    case Notice::NothingNew:
      return "Aucune mise \xE0 jour disponible pour l'instant.";
    case Notice::Unreachable:
      // A hex escape takes in every hex digit after it, so the literal is split after \xEA:
      // joined, the "c" of "che" would become part of the escape.
      return "Impossible de se connecter au site internet pour\nv\xE9rifier les mises a jours.\n\n"
             "V\xE9rifiez que vous \xEAtes bien connect\xE9 \xE0 Internet.\n"
             "V\xE9rifiez qu'aucun firewall emp\xEA" "che votre connexion.\n\n"
             "Vous pouvez d\xE9sactiver cette fonction dans les options.";
    case Notice::NothingSelected:
      return "Aucune mise \xE0 jour s\xE9lectionn\xE9" "e.";
  }
  return "";
}

}  // namespace ovl
