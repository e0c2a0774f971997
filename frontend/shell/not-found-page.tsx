// The page of a path that no route takes.
import { useNavigate } from "react-router";

import { Button } from "../common-ui/button";
import { Icon } from "../common-ui/icon";

export function NotFoundPage() {
  const navigate = useNavigate();
  return (
    <section className="not-found-page">
      <Icon name="waves" size={40} className="not-found-page__icon" />
      <h1 className="not-found-page__title">That page doesn't exist</h1>
      <p className="not-found-page__message">The link may be old, or the address mistyped.</p>
      <div className="not-found-page__actions">
        <Button icon="home" onClick={() => navigate("/")}>
          Go to Home
        </Button>
        <Button variant="secondary" icon="plans" onClick={() => navigate("/plans")}>
          Open plans
        </Button>
      </div>
    </section>
  );
}
