// The boot veil alone, holding: "?scene=1" draws the phone scene.
import "../../common-ui/tokens.css";
import "../../common-ui/ui.css";
import "../../shell/startup.css";

import { createRoot } from "react-dom/client";

import { BootVeil } from "../../shell/boot-veil";

const scene = new URLSearchParams(location.search).get("scene") === "1";
createRoot(document.getElementById("root")!).render(<BootVeil exiting={false} onExited={() => {}} scene={scene} />);
document.documentElement.dataset.ready = "true";
