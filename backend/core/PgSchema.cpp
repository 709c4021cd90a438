/*
 * Holds the script that makes the core's tables, indexes and triggers, which PgStore::CreateSchema
 * runs on a new database. Its CREATE statements have no IF NOT EXISTS, so a second run fails at
 * the first table. The triggers announce writes through pg_notify, which delivers when the writing
 * transaction commits and sends nothing if it rolls back.
 */
#include "core/PgSchema.h"

namespace Core {

// The version inserted must equal pgSchemaVersion, because PgStore::Open upgrades a database with
// a lower one and refuses a higher one. accounts stands before the tables that refer to it.
// email_key may be null in many rows, since UNIQUE does not compare nulls. A removal has no NEW
// row, so its announcement takes the path from OLD. A version number is never handed out twice,
// but a rolled-back write leaves a gap. The functions return NULL because the result of an AFTER
// row trigger is ignored.
const char* const pgSchemaSql = R"sql(
CREATE TABLE mv_schema (version integer NOT NULL);
INSERT INTO mv_schema (version) VALUES (2);
CREATE TABLE nodes (path text COLLATE "C" PRIMARY KEY, value text NOT NULL);
CREATE TABLE accounts (
  id text COLLATE "C" PRIMARY KEY,
  email text NOT NULL,
  email_key text COLLATE "C" UNIQUE,
  password_hash text,
  display_name text NOT NULL DEFAULT '',
  photo_url text NOT NULL DEFAULT '',
  role text NOT NULL DEFAULT 'player',
  created bigint NOT NULL);
CREATE TABLE social_links (
  provider text COLLATE "C" NOT NULL,
  subject text COLLATE "C" NOT NULL,
  account_id text COLLATE "C" NOT NULL REFERENCES accounts(id),
  PRIMARY KEY (provider, subject));
CREATE TABLE sessions (
  token_hash text COLLATE "C" PRIMARY KEY,
  refresh_hash text COLLATE "C" NOT NULL UNIQUE,
  account_id text COLLATE "C" NOT NULL REFERENCES accounts(id),
  expires bigint NOT NULL,
  refresh_expires bigint NOT NULL);
CREATE INDEX sessions_refresh_expires ON sessions (refresh_expires);
CREATE TABLE files (
  name text COLLATE "C" PRIMARY KEY,
  token text COLLATE "C" NOT NULL,
  size bigint NOT NULL,
  owner text COLLATE "C" NOT NULL,
  created bigint NOT NULL);
CREATE TABLE file_objects (name text COLLATE "C" PRIMARY KEY, bytes bytea NOT NULL);
CREATE TABLE file_details (name text COLLATE "C" PRIMARY KEY, details text NOT NULL);
CREATE TABLE upload_sessions (id_hash text COLLATE "C" PRIMARY KEY, owner text COLLATE "C" NOT NULL,
  admin integer NOT NULL, name text COLLATE "C" NOT NULL, details text NOT NULL, received bigint NOT NULL,
  last_used bigint NOT NULL);
CREATE TABLE upload_chunks (id_hash text COLLATE "C" NOT NULL, start bigint NOT NULL, bytes text NOT NULL,
  PRIMARY KEY (id_hash, start));
CREATE TABLE events (
  id bigserial PRIMARY KEY,
  name text COLLATE "C" NOT NULL,
  value double precision NOT NULL,
  params text NOT NULL,
  time bigint NOT NULL,
  user_id text COLLATE "C" NOT NULL);
CREATE TABLE push_registrations (
  installation text COLLATE "C" NOT NULL,
  user_id text COLLATE "C" NOT NULL,
  token text COLLATE "C" NOT NULL UNIQUE,
  updated bigint NOT NULL,
  PRIMARY KEY (installation, user_id));
CREATE TABLE push_messages (
  id bigserial PRIMARY KEY,
  token text COLLATE "C" NOT NULL,
  message text NOT NULL,
  created bigint NOT NULL);
CREATE INDEX push_messages_token ON push_messages (token, id);
CREATE TABLE outbox (
  id bigserial PRIMARY KEY,
  recipient text NOT NULL,
  subject text NOT NULL,
  body text NOT NULL,
  created bigint NOT NULL);
CREATE TABLE email_codes (
  code_hash text COLLATE "C" PRIMARY KEY,
  account_id text COLLATE "C" NOT NULL,
  expires bigint NOT NULL);
CREATE TABLE verified_emails (account_id text COLLATE "C" PRIMARY KEY, verified bigint NOT NULL);

CREATE SEQUENCE node_versions;
CREATE FUNCTION mv_node_written() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    PERFORM pg_notify('mv_nodes', nextval('node_versions')::text || ' ' || OLD.path);
  ELSE
    PERFORM pg_notify('mv_nodes', nextval('node_versions')::text || ' ' || NEW.path);
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER nodes_written AFTER INSERT OR UPDATE OR DELETE ON nodes
  FOR EACH ROW EXECUTE FUNCTION mv_node_written();
CREATE FUNCTION mv_push_queued() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_notify('mv_push', NEW.token);
  RETURN NULL;
END $$;
CREATE TRIGGER push_queued AFTER INSERT ON push_messages
  FOR EACH ROW EXECUTE FUNCTION mv_push_queued();
)sql";

}  // namespace Core
