<?php
// listfiles.php: the listing of its own folder for the OVLUpdate update manager, for update trees hosted
// with PHP. Copy it into each folder the update manager lists (liste_radio/, liste_radio/logo/, soft/).
//
// One line per regular file, in byte order of the names:
//   <li>name | size || checksum</li>
// the checksum being the file's CRC-32 in lower-case hexadecimal without leading zeros ("0" for 0). The
// answer is byte for byte the one `ovlupdate-server serve` and `ovlupdate-server publish` give for the same
// folder. Left out: this script, hidden files (name beginning with "."), files that cannot be read, and
// names that the listing cannot carry or that the update manager refuses.

// Whether a name can stand in a listing line and reads back as itself.
function ovl_listable($name)
{
    if ($name === '' || $name === '.' || $name === '..') {
        return false;
    }
    // Line breaks, control bytes and folder separators.
    if (preg_match('/[\x00-\x1f\x7f\/\\\\]/', $name)) {
        return false;
    }
    if (stripos($name, '<li>') !== false || stripos($name, '</li>') !== false) {
        return false;
    }
    if (strpos($name, ' | ') !== false || strpos($name, ' || ') !== false) {
        return false;
    }
    // Followed by " | ", such an ending puts a separator inside the name.
    $length = strlen($name);
    if (substr($name, -2) === ' |' || ($length >= 3 && substr($name, -3) === ' ||')) {
        return false;
    }
    return true;
}

header('Content-Type: text/html; charset=windows-1252');

$folder = __DIR__;
$names = scandir($folder, SCANDIR_SORT_NONE);
if ($names === false) {
    $names = array();
}
// strcmp: byte order, whatever the locale.
usort($names, 'strcmp');

foreach ($names as $name) {
    if ($name === 'listfiles.php' || $name[0] === '.') {
        continue;
    }
    $path = $folder . '/' . $name;
    if (!is_file($path) || !ovl_listable($name)) {
        continue;
    }
    $size = filesize($path);
    $hash = hash_file('crc32b', $path);
    if ($size === false || $hash === false) {
        continue;
    }
    $checksum = ltrim($hash, '0');
    if ($checksum === '') {
        $checksum = '0';
    }
    echo '<li>', $name, ' | ', $size, ' || ', $checksum, "</li>\n";
}
