// A test page: one sample of every structure the rich text renderer knows, in the theme the
// browser suite sets through `window.benthorixTest`.
import "../../common-ui/tokens.css";
import "../../common-ui/ui.css";

import { createRoot } from "react-dom/client";

import { RichText, themeStore, type ThemePreference } from "../../common-ui";

import SAMPLE from "./rich-text-sample.md?raw";


const api = { setPreference: (preference: ThemePreference) => themeStore().getState().setPreference(preference), sample: SAMPLE };
(window as unknown as { benthorixTest: typeof api }).benthorixTest = api;
themeStore();
createRoot(document.getElementById("root")!).render(
  <main style={{ padding: "24px", maxWidth: "860px" }}>
    <RichText text={SAMPLE} />
  </main>,
);
void document.fonts.ready.then(() => {
  requestAnimationFrame(() => {
    document.documentElement.dataset.ready = "true";
  });
});
