// Imports the marker DLL by a system DLL's name (dwmapi.dll), as a program
// that names that DLL in its import table would: with the marker planted
// beside it, the marker must load. The Wine tier runs it to show that a
// planted DLL is seen at all under the settings it uses.
extern "C" __declspec(dllimport) int marker_present();

int main() {
    return marker_present() == 1 ? 0 : 1;
}
