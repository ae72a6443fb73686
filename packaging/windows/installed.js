// The message at the end of an interactive installation, shown by Windows
// Installer (a user message, OK and the information icon); the installer runs
// it only when it shows a window at all, never with /qn. The file stays
// ASCII, whatever code page the script is read in: the Japanese text is in
// escapes ("Quorvantil has been installed. Start it from Quorvantil in the
// Start menu.").
function SayInstalled() {
  var record = Session.Installer.CreateRecord(0);
  record.StringData(0) = "Quorvantil \u3092\u30A4\u30F3\u30B9\u30C8\u30FC\u30EB\u3057\u307E\u3057\u305F\u3002\n\u30B9\u30BF\u30FC\u30C8\u30E1\u30CB\u30E5\u30FC\u306E Quorvantil \u304B\u3089\u8D77\u52D5\u3057\u307E\u3059\u3002";
  Session.Message(0x03000040, record);  // INSTALLMESSAGE_USER | MB_ICONINFORMATION
  return 1;  // IDOK: done
}
