// The desktop's deep-link plug-in as the page reaches it: the URLs the program was launched with,
// and the window event that carries the URLs of a later launch. Loaded on demand, desktop only.
import { invokeNative } from "./api";

export const NEW_URL_EVENT = "deep-link://new-url";

/** The launch URLs, once; then every later list. Returns the function that stops listening. */
export async function bindDeepLinks(onUrls: (urls: unknown[], isLaunch: boolean) => void, withLaunchUrls: boolean): Promise<() => void> {
  const listener = (event: Event) => {
    const detail = (event as CustomEvent<unknown>).detail;
    if (Array.isArray(detail)) onUrls(detail, false);
  };
  window.addEventListener(NEW_URL_EVENT, listener);
  if (withLaunchUrls) {
    try {
      const current = await invokeNative<unknown>("deep_link.get_current");
      if (Array.isArray(current)) onUrls(current, true);
    } catch (error) {
      window.removeEventListener(NEW_URL_EVENT, listener);
      throw error;
    }
  }
  return () => window.removeEventListener(NEW_URL_EVENT, listener);
}
