#pragma once
// A notes template as the Windows program's rich-text box stores it: CR LF line ends,
// a font with its own code page (Central European), \protect from the setup dialog's
// "Protect" button in its dark blue, a trailing \par before the closing brace.
inline constexpr char kWindowsTemplate[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
    "{\\f1\\froman\\fprq2\\fcharset0 Times New Roman;}"
    "{\\f2\\fswiss\\fcharset238{\\*\\fname Arial;}Arial CE;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}\r\n"
    "{\\*\\generator Msftedit 5.41.15.1515;}\\viewkind4\\uc1\\pard\\cf1\\b\\f0\\fs20 Title\\cf0\\b0\\par\r\n"
    "Caf\\'e9 \\u956?-meter\\tab 25\\'b0C\\par\r\n"
    "\\i Operator:\\i0  \\ul name\\ulnone\\par\r\n"
    "\\cf2\\protect Do not edit\\protect0\\cf0\\par\r\n"
    "\\pard\\qc\\f1\\fs24 Centred \\f2\\'9a\\'e6\\par\r\n"
    "\\pard\\f0\\fs20\\par\r\n"
    "}\r\n";
