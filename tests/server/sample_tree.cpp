#include "tests/server/sample_tree.h"

#include <filesystem>

namespace ovl::test {

std::string WriteSampleTree(const TempDir& tree) {
  tree.Write("root/versions.txt", kSampleManifest);
  tree.Write("root/liste_radio/radio1.htm", "<html><font name=\"titre\">Radio Un</font></html>\r\n");
  tree.Write(
      "root/liste_radio/Radio Fran\xE7"
      "aise.htm",
      "<font name=\"titre\">Radio Fran\xE7"
      "aise</font>\r\n");
  tree.Write("root/liste_radio/\xC9toile.htm", "<font name=\"titre\">\xC9toile</font>\r\n");
  tree.Write("root/liste_radio/Zebre.htm",
             "<font name=\"titre\">Z\xE8"
             "bre FM</font>\r\n");
  tree.Write("root/liste_radio/.cache", "hidden");
  tree.Write("root/liste_radio/archives/old.htm", "not listed: in a sub-folder");
  tree.Write("root/liste_radio/logo/radio1.gif", std::string("GIF89a\x01\0\x01\0\x80\0\0", 13) + "\xFF\0\0;");
  tree.Write("root/liste_radio/logo/vide.png", "");
  tree.Write("root/soft/OVLUpdate.exe", "#!/bin/sh\necho new updater\n");
  tree.Write("root/soft/c.dat", "c");  // CRC-32 06b9df6f
  tree.Write("root/soft/Lisez-moi.txt", "Nouvelle version\r\n");
  return tree.Path() + "root";
}

}  // namespace ovl::test
